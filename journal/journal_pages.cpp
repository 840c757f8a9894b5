// A sound's pages read back from the journal, checked before they are
// given: a rewrite sends exactly what was first sent, or nothing.

#include "journal/journal.h"
#include "journal/packed_pages.h"
#include "journal/rows.h"

namespace tovexa::journal {
namespace {

// Builds the failure text for pages that cannot be given back whole; `why` is one of the reasons
// unpack_pages gives, or the unreadable-hash reason below.
std::string not_intact_text(const std::string& name, const std::string& why) {
    return "les pages du son « " + name +
           " » ne peuvent pas être relues intactes du carnet : " + why;
}

}  // namespace

// A missing sound comes back as an empty optional and is not an error; only a failure of the
// database query is turned into a reading failure.
Result<std::optional<SoundRecord>> Journal::sound(std::int64_t id) {
    auto found = rows::sound(db_, id);
    if (!found)
        return reading_failed(std::move(found).take_error());
    return found;
}

Result<std::vector<audio::SoundPage>> Journal::pages(std::int64_t sound) {
    auto query = db_.prepare(
        "SELECT s.stored_name, c.page_count, c.sha256, c.pages FROM sounds s "
        "LEFT JOIN contents c ON c.id = s.content_id WHERE s.id = ?1");
    if (!query)
        return reading_failed(std::move(query).take_error());
    query->bind(1, sound);
    auto row = query->step();
    if (!row)
        return reading_failed(std::move(row).take_error());
    // No row at all means the sound id itself is unknown.
    if (!*row)
        return fail("le son " + std::to_string(sound) + " n'est pas dans le carnet");
    const std::string name = query->text(0);
    // The LEFT JOIN keeps a sound that has no contents row, with a null page count; such a sound
    // has no pages to read back.
    if (query->is_null(1))
        return fail("le son « " + name + " » n'est pas dans le carnet");
    const std::vector<std::uint8_t> hash = query->blob(2);
    const std::vector<std::uint8_t> compressed = query->blob(3);
    // A hash blob of any length but 32 bytes, or a negative count, is refused here, so the copy
    // below cannot overrun `expected` and the cast to size_t cannot wrap.
    if (hash.size() != Sha256{}.size() || query->integer(1) < 0)
        return fail(not_intact_text(name, "empreinte SHA-256 illisible"));
    Sha256 expected{};
    std::copy(hash.begin(), hash.end(), expected.begin());
    // unpack_pages checks the count, the inflated length and the SHA-256 before it gives any page.
    auto pages = unpack_pages(compressed, static_cast<std::size_t>(query->integer(1)), expected);
    if (!pages)
        return fail(not_intact_text(name, pages.error()));
    return pages;
}

}  // namespace tovexa::journal
