#include "firmware/firmware_job.h"

#include <filesystem>

#include "common/file_bytes.h"
#include "firmware/firmware_image.h"

namespace tovexa::firmware {
namespace {

bool is_simulated(const serial::Connector& connector, const std::string& port) {
    return connector.is_simulated && connector.is_simulated(port);
}

}  // namespace

Result<std::string> read_firmware_file(const std::string& path) {
    // Read whole, so a file the size of a disk image is turned away unread.
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (!error && size > MAX_FIRMWARE_FILE) {
        return fail("fichier trop gros pour un firmware (" + std::to_string(size) +
                    " octets) : programmation refusée");
    }
    auto bytes = read_file_bytes(path, MAX_FIRMWARE_FILE);
    if (!bytes)
        return fail("lecture du firmware : " + bytes.error());
    return std::string(bytes->begin(), bytes->end());
}

Result<CheckedImage> image_to_flash(const ImageFile& file, const serial::Connector& connector,
                                    const std::string& port) {
    if (file) {
        auto text = read_firmware_file(*file);
        if (!text)
            return std::move(text).take_error();
        return check_image(*text);
    }
    if (firmware_is_standin() && !is_simulated(connector, port))
        return fail("programmation refusée sur " + port + ". " + TEXT_STANDIN);
    return check_image(firmware_image_text());
}

Status run_firmware_job(const serial::Connector& connector, const std::string& port,
                        const ProgressSink& progress, const ImageFile& file,
                        const NoticeSink& notice) {
    auto image = image_to_flash(file, connector, port);
    if (!image)
        return std::move(image).take_error();
    if (image->read_protected && notice)
        notice(TEXT_COMPARES_SKIPPED);
    return write_image(connector, port, progress, *image);
}

}  // namespace tovexa::firmware
