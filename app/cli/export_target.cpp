/*
 * Resolves and vets the path an export will replace. export_target follows symbolic links by hand,
 * up to MOST_LINKS hops, and refuses standard output, directories and other non-regular files. It
 * then refuses any target that same_file finds to be one of the kept files, and returns the
 * resolved path.
 */
#include "app/cli/export_target.h"

#include <sys/stat.h>

#include <filesystem>

namespace tovexa::app {
namespace {

// By device and inode when both exist; otherwise by their resolved names,
// so that a file still to be made counts.
bool same_file(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    const bool a_exists = ::stat(a.c_str(), &first) == 0;
    const bool b_exists = ::stat(b.c_str(), &second) == 0;
    if (a_exists && b_exists)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    // A file that exists and one that does not cannot be the same file.
    if (a_exists != b_exists)
        return false;
    // When neither exists, their weakly_canonical names are compared. A failed resolution gives an
    // empty path, and an empty path never counts as a match.
    std::error_code ignored;
    const auto resolved_a = std::filesystem::weakly_canonical(a, ignored);
    const auto resolved_b = std::filesystem::weakly_canonical(b, ignored);
    return !resolved_a.empty() && resolved_a == resolved_b;
}

constexpr int MOST_LINKS = 40;

}  // namespace

Result<std::string> export_target(const std::string& output, const std::vector<KeptFile>& kept) {
    if (output == "-")
        return fail("l'export s'écrit dans un fichier, pas sur la sortie standard");
    // A dangling link names the file to make.
    std::filesystem::path followed(output);
    std::error_code error;
    int hops = 0;
    // is_symlink examines the link itself rather than its target, so each hop reads exactly one
    // link.
    for (; hops < MOST_LINKS && std::filesystem::is_symlink(followed, error); ++hops) {
        const auto target = std::filesystem::read_symlink(followed, error);
        if (error)
            return fail(output + " : " + error.message());
        // A relative link target is relative to the link's own directory: dir/out pointing to
        // data.bin leads to dir/data.bin.
        followed = target.is_absolute() ? target : followed.parent_path() / target;
    }
    // Reaching the bound fails, whatever the last path read turned out to be.
    if (hops == MOST_LINKS)
        return fail(output + " : trop de liens symboliques");
    const std::string target = followed.string();
    struct stat info {};
    // A target that does not exist passes: the export will create it.
    if (::stat(target.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return fail(output + " est un dossier : l'export s'écrit dans un fichier");
        if (!S_ISREG(info.st_mode))
            return fail(output + " n'est pas un fichier ordinaire : l'export ne le remplace pas");
    }
    for (const KeptFile& file : kept) {
        // Comparing the resolved target means a link that points at the journal is refused too.
        if (same_file(target, file.path))
            return fail(output + " est " + file.what +
                        " : l'export ne le remplace pas, choisissez "
                        "un autre fichier");
    }
    return target;
}

}  // namespace tovexa::app
