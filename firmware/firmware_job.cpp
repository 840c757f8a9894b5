#include "firmware/firmware_job.h"

#include "common/file_bytes.h"
#include "firmware/firmware_image.h"

namespace tovexa::firmware {
namespace {

bool is_simulated(const serial::Connector& connector, const std::string& port) {
    return connector.is_simulated && connector.is_simulated(port);
}

}  // namespace

Result<std::string> read_firmware_file(const std::string& path) {
    // Bounded and regular files only: neither a device nor a pipe can hold
    // the job, and a file the size of a disk image is turned away.
    auto bytes = read_file_bytes(path, MAX_FIRMWARE_FILE);
    if (!bytes)
        return fail("lecture du firmware : " + bytes.error());
    return std::string(bytes->begin(), bytes->end());
}

Result<LoadedImage> load_image(const ImageFile& file) {
    LoadedImage image;
    if (file) {
        auto text = read_firmware_file(*file);
        if (!text)
            return std::move(text).take_error();
        image.text = std::move(*text);
    } else {
        image.text = std::string(firmware_image_text());
    }
    auto checked = check_image(image.text);
    if (!checked)
        return std::move(checked).take_error();
    image.checked = std::move(*checked);
    return image;
}

Status flash_image(const serial::Connector& connector, const std::string& port,
                   const ProgressSink& progress, const ImageFile& file, const LoadedImage& image,
                   const NoticeSink& notice) {
    // A chosen file is the user's own choice; only the built-in stand-in
    // would leave a real board that does nothing.
    if (!file && firmware_is_standin() && !is_simulated(connector, port))
        return fail("programmation refusée sur " + port + ". " + TEXT_STANDIN);
    if (image.checked.read_protected && notice)
        notice(TEXT_READ_PROTECTED);
    return write_image(connector, port, progress, image.checked);
}

Status run_firmware_job(const serial::Connector& connector, const std::string& port,
                        const ProgressSink& progress, const ImageFile& file,
                        const NoticeSink& notice) {
    auto image = load_image(file);
    if (!image)
        return std::move(image).take_error();
    return flash_image(connector, port, progress, file, *image, notice);
}

}  // namespace tovexa::firmware
