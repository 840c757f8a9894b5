// Build-time tool: checks the firmware file that the build embeds with the
// same code that checks a file chosen at run time, then writes the source
// that carries it. A file that would erase a board and write nothing, or
// write what the session cannot, stops the build with the reason.
//   tovexa_embed_firmware INPUT.hex OUTPUT.cpp standin|maker

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "common/file_bytes.h"
#include "firmware/image_check.h"

namespace {

constexpr int EXIT_REFUSED = 1;
constexpr int EXIT_USAGE = 2;
constexpr std::size_t BYTES_PER_LINE = 16;

std::string embedded_source(const std::string& input, std::string_view text, bool standin) {
    std::string out = "// Generated from " + input +
                      " by tovexa_embed_firmware; do not edit.\n"
                      "#include \"firmware/firmware_image.h\"\n\n"
                      "namespace tovexa::firmware {\nnamespace {\n"
                      "// Bytes rather than one string literal: the text is longer than a literal\n"
                      "// compilers must accept.\n"
                      "constexpr unsigned char FIRMWARE_TEXT[] = {";
    char byte[8];
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += i % BYTES_PER_LINE == 0 ? "\n   " : "";
        std::snprintf(byte, sizeof byte, " 0x%02X,", static_cast<unsigned char>(text[i]));
        out += byte;
    }
    out +=
        "\n};\n}  // namespace\n\n"
        "std::string_view firmware_image_text() {\n"
        "    return {reinterpret_cast<const char*>(FIRMWARE_TEXT), sizeof FIRMWARE_TEXT};\n"
        "}\n\n"
        "bool firmware_is_standin() { return ";
    out += standin ? "true" : "false";
    out += "; }\n\n}  // namespace tovexa::firmware\n";
    return out;
}

int refuse(const std::string& input, const std::string& reason) {
    std::fprintf(stderr, "TOVEXA_FIRMWARE_HEX %s: %s\n", input.c_str(), reason.c_str());
    return EXIT_REFUSED;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view kind = argc == 4 ? argv[3] : "";
    if (kind != "standin" && kind != "maker") {
        std::fputs("usage: tovexa_embed_firmware INPUT.hex OUTPUT.cpp standin|maker\n", stderr);
        return EXIT_USAGE;
    }
    const std::string input = argv[1];
    const std::string output = argv[2];

    const auto bytes = tovexa::read_file_bytes(input, tovexa::firmware::MAX_FIRMWARE_FILE);
    if (!bytes)
        return refuse(input, bytes.error());
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (const auto checked = tovexa::firmware::check_image(text); !checked)
        return refuse(input, checked.error());

    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << embedded_source(input, text, kind == "standin");
    out.close();
    if (!out)
        return refuse(input, "cannot write " + output);
    return 0;
}
