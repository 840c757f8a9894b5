#pragma once
// The firmware job as the window and the command line run it: the image to
// write (the built-in one or a maker's file), its checks and the stand-in
// guard, all before the port is opened, then the bootloader session.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "common/result.h"
#include "firmware/image_check.h"
#include "firmware/isp_session.h"
#include "serial/port_device.h"

namespace tovexa::firmware {

// A maker's Intel HEX file chosen at run time; nothing means the built-in image.
using ImageFile = std::optional<std::string>;
// Told once, before the port is opened, what the user should know about the
// image beyond its progress (that it protects itself from being read).
using NoticeSink = std::function<void(const std::string& text)>;

inline constexpr const char* TEXT_READ_PROTECTED =
    "firmware protégé en lecture (CRP1 ou CRP2) : chaque unité est comparée après sa copie, "
    "celle de l'adresse 0 comprise ; la protection prend effet au redémarrage de la carte, à la "
    "fin de la programmation.";
// Shown by the window while the stand-in is built in, and ending the job that
// would flash it onto a real board.
inline constexpr const char* TEXT_STANDIN =
    "Ce logiciel ne contient qu'un firmware de remplacement, pas celui du fabricant : programmé "
    "sur un vrai bruiteur, il le laisserait inerte. Pour le firmware du fabricant, reconstruisez "
    "Tovexa avec l'option TOVEXA_FIRMWARE_HEX, ou choisissez son fichier («\u00A0Choisir un "
    "firmware…\u00A0», ou --image en ligne de commande).";

// The text of a HEX file, or why it cannot be had.
Result<std::string> read_firmware_file(const std::string& path);

// An image read once and checked: the text (which names it, by its size and
// CRC-32) and the blocks the session sends.
struct LoadedImage {
    std::string text;
    CheckedImage checked;
};
// The built-in image, or the chosen file read once; nothing here touches a
// port.
Result<LoadedImage> load_image(const ImageFile& file);

// Writes a loaded image on `port`, unless it is the built-in stand-in and
// the port is not a simulated board's: the guard, the notice, then the
// bootloader session.
Status flash_image(const serial::Connector& connector, const std::string& port,
                   const ProgressSink& progress, const ImageFile& file, const LoadedImage& image,
                   const NoticeSink& notice = nullptr);

// load_image, then flash_image.
Status run_firmware_job(const serial::Connector& connector, const std::string& port,
                        const ProgressSink& progress, const ImageFile& file = std::nullopt,
                        const NoticeSink& notice = nullptr);

}  // namespace tovexa::firmware
