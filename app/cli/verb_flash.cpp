/*
 * Runs the flash verb. It opens the trace named by the options, passing the image path, and wraps
 * the untraced connector in it. It then chooses the ports, loads and checks the firmware image
 * once, and hands one per-board task to run_on_ports. The task holds the connector, the file and
 * the loaded image by reference, so all three must outlive run_on_ports.
 */
#include "app/cli/board_runs.h"
#include "app/cli/cli_output.h"
#include "app/cli/verb_runs.h"
#include "firmware/firmware_job.h"
#include "firmware/firmware_summary.h"

namespace tovexa::app {
namespace {

// One image, read and checked once, for every board.
BoardTask flash_task(const serial::Connector& connector, const firmware::ImageFile& file,
                     const firmware::LoadedImage& image) {
    // Each board reports its own progress as done/total programming steps and passes flash_image's
    // notices on to its report; a failing flash status is returned unchanged.
    return [&connector, &file, &image](const std::string& port, BoardReport& report) -> Status {
        report.progress("Ouverture du port…");
        const auto progress = [&report](unsigned done, unsigned total) {
            report.progress("Programmation " + std::to_string(done) + "/" + std::to_string(total) +
                            "…");
        };
        const auto notice = [&report](const std::string& text) { report.notice(text); };
        if (auto status = firmware::flash_image(connector, port, progress, file, image, notice);
            !status)
            return status;
        report.result({"Programmation terminée avec succès."});
        return {};
    };
}

}  // namespace

int run_flash(const HeadlessOptions& options, const serial::Connector& untraced) {
    auto trace = open_trace(options, {options.image});
    if (!trace)
        return failed(trace.error());
    const serial::Connector connector = trace->wrap(untraced);
    const auto ports = choose_ports(options);
    if (!ports)
        return failed(ports.error());
    // One image for every board, read and checked before any port is opened.
    auto image = firmware::load_image(options.image);
    if (!image)
        return failed(image.error());
    // The firmware line goes to standard error once, before any board is reached, not once per
    // board.
    print(stderr, firmware::firmware_line(options.image, image->text));
    return run_on_ports(*ports, options.all, flash_task(connector, options.image, *image),
                        connector, nullptr);
}

}  // namespace tovexa::app
