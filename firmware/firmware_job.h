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
// image beyond its progress (that its compares are skipped).
using NoticeSink = std::function<void(const std::string& text)>;

inline constexpr const char* TEXT_COMPARES_SKIPPED =
    "firmware protégé en lecture (CRP1 ou CRP2) : le bootloader refusera de comparer la mémoire "
    "flash, la programmation ne sera pas vérifiée.";
// Shown by the window while the stand-in is built in, and ending the job that
// would flash it onto a real board.
inline constexpr const char* TEXT_STANDIN =
    "Ce logiciel ne contient qu'un firmware de remplacement, pas celui du fabricant : programmé "
    "sur un vrai bruiteur, il le laisserait inerte. Pour le firmware du fabricant, reconstruisez "
    "Tovexa avec l'option TOVEXA_FIRMWARE_HEX, ou choisissez son fichier («\u00A0Choisir un "
    "firmware…\u00A0», ou --image en ligne de commande).";

// The text of a HEX file, or why it cannot be had.
Result<std::string> read_firmware_file(const std::string& path);

// The checked image the job would write on `port`, or why it must not:
// nothing here touches the port.
Result<CheckedImage> image_to_flash(const ImageFile& file, const serial::Connector& connector,
                                    const std::string& port);

Status run_firmware_job(const serial::Connector& connector, const std::string& port,
                        const ProgressSink& progress, const ImageFile& file = std::nullopt,
                        const NoticeSink& notice = nullptr);

}  // namespace tovexa::firmware
