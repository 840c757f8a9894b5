/*
 * Gathers fixed UTF-8 strings that the controller converts to QString before giving them to the
 * window. It also holds two environment variable names that switch on demonstration states, and
 * the fixed figures of a demonstration board. Many constants are fragments rather than whole
 * sentences: a prefix or suffix that the controller joins with a port name, an error, a field name
 * or a time. Every value is an inline constexpr, so each file that includes the header sees one
 * definition and no state is kept.
 */
#pragma once
// The controller's settings and the texts it writes into the window.

#include "app/discovery.h"  // DRIVER_PAGE_URL

namespace tovexa::app {

// discover_board checks this before DEMO_VARIABLE, so when both are set the window shows the
// missing-driver state and not the demonstration board.
inline constexpr const char* DEMO_DRIVER_VARIABLE = "TOVEXA_DEMO_DRIVER";
inline constexpr const char* DEMO_VARIABLE = "TOVEXA_DEMO";

// Shown as the device status together with the driver page link, while the device is shown as not
// connected.
inline constexpr const char* TEXT_DRIVER_MISSING =
    "Bruiteur détecté, mais le pilote du programmateur TOVEX est requis sur macOS pour la "
    "gestion des sons. Installez-le, puis rebranchez l'appareil.";
// read_board joins these around the port name, giving for example « Détecté sur COM3 — lecture des
// infos… ».
inline constexpr const char* TEXT_DETECTED_ON = "Détecté sur ";
inline constexpr const char* TEXT_READING_INFO = " — lecture des infos…";
// Followed directly by the error text of the failed reading.
inline constexpr const char* TEXT_READ_FAILED = "Détecté mais lecture des infos échouée : ";
// Where the window flashes a board that awaits its firmware.
inline constexpr const char* REMEDY_WINDOW = "onglet Firmware, bouton «\u00A0Flasher le firmware\u00A0»";

inline constexpr const char* TEXT_WRITING = "Écriture du son…";
inline constexpr const char* TEXT_FORMATTING = "Formatage de la mémoire…";
inline constexpr const char* TEXT_OPENING_PORT = "Ouverture du port…";
inline constexpr const char* TEXT_FLASH_STEP = "Programmation ";
inline constexpr const char* TEXT_REMOVING = "Retrait du son…";
inline constexpr const char* TEXT_RESTORING = "Restauration des sons…";
inline constexpr const char* TEXT_COPYING = "Copie des sons…";
// Reported as the failure of a sound change when no change operation is provided.
inline constexpr const char* TEXT_NO_JOURNAL_CHANGES = "le carnet n'est pas disponible";
inline constexpr const char* TEXT_WRITE_DONE = "Son écrit avec succès.";
inline constexpr const char* TEXT_FORMAT_DONE = "Opération terminée avec succès.";
inline constexpr const char* TEXT_FLASH_DONE = "Programmation terminée avec succès.";
inline constexpr const char* TEXT_ERROR_PREFIX = "Erreur : ";
// The line under the file row.
inline constexpr const char* TEXT_ANALYSING = "Analyse du fichier…";
inline constexpr const char* TEXT_NO_SUCH_FILE = "Ce fichier n'existe pas.";
inline constexpr const char* TEXT_NOT_A_FILE = "Ce chemin est un dossier, pas un fichier audio.";
// The file analysed, looked at again before the write opens the port.
inline constexpr const char* TEXT_FILE_GONE = "Ce fichier n'existe plus.";
inline constexpr const char* TEXT_FILE_UNREADABLE = "Ce fichier n'est plus lisible.";
inline constexpr const char* TEXT_FILE_CHANGED =
    "Ce fichier a changé depuis son analyse : choisissez-le à nouveau.";
// The firmware file chosen, looked at again before the flash opens the port.
inline constexpr const char* TEXT_FIRMWARE_CHANGED =
    "le fichier firmware a changé depuis son choix : vérifiez sa taille et son CRC-32 "
    "ci-dessus, puis relancez la programmation.";
// "Fondu d'entrée : valeur refusée, un fondu ne peut pas être négatif."
inline constexpr const char* TEXT_START_FIELD = "Début";
inline constexpr const char* TEXT_END_FIELD = "Fin";
inline constexpr const char* TEXT_FADE_IN_FIELD = "Fondu d'entrée";
inline constexpr const char* TEXT_FADE_OUT_FIELD = "Fondu de sortie";
inline constexpr const char* TEXT_REFUSED = " : valeur refusée, ";
inline constexpr const char* TEXT_NEGATIVE_TIME = "un temps ne peut pas être négatif";
inline constexpr const char* TEXT_NOT_A_TIME = "ce n'est pas un temps";
inline constexpr const char* TEXT_THE_SELECTION = "la sélection";
inline constexpr const char* TEXT_TOO_LONG = "Trop long : ";
inline constexpr const char* TEXT_BEYOND = "dépasse les ";
inline constexpr const char* TEXT_TOO_LONG_FOR = " pour ";
inline constexpr const char* TEXT_TOO_LONG_FREE = " libres";
// "Sélection : 12.3 s sur 84.0 s · place libre : 119.6 s"
inline constexpr const char* TEXT_SELECTION = "Sélection : ";
inline constexpr const char* TEXT_SELECTION_OF = " s sur ";
inline constexpr const char* TEXT_SELECTION_FREE = " s · place libre : ";
inline constexpr const char* TEXT_NO_AUDIO_OUTPUT =
    "Écoute impossible : cet ordinateur n'a aucune sortie audio.";

inline constexpr const char* TEXT_CLOSE_HELD =
    "Opération en cours — la fenêtre se fermera à la fin.";

// The connected-board demonstration.
inline constexpr const char* DEMO_PORT = "COM3";
inline constexpr const char* DEMO_DEVICE_STATUS = "Bruiteur KXV-A4611C98 · 2 son(s)";
// Close to the 6.4 s of 126 s that DEMO_MEMORY_TEXT states, so the bar and the text agree.
inline constexpr float DEMO_MEMORY_FRACTION = 0.05f;
inline constexpr const char* DEMO_MEMORY_TEXT =
    "Mémoire : 6.4 s utilisées · 119.6 s disponibles (126 s au total)";
// show_demo_board lists these lines as given and counts them, so the demo board shows two sounds.
inline constexpr const char* DEMO_SOUNDS[] = {"FT0019_H14.wav  ·  3.5 s",
                                              "FT0020_H19.wav  ·  2.5 s"};

}  // namespace tovexa::app
