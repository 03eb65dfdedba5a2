/*
 * Packs messages into the bytes of a gettext catalogue and makes them the toolkit's translation
 * source. The scoped object's constructor builds the bytes, hands them to a loader that answers
 * for one domain in "de", and installs a translations object using that loader; its destructor
 * takes the object out again.
 */
#include "MemoryCatalogue.h"

#include <cstdint>
#include <cstring>

#include <wx/arrstr.h>
#include <wx/translation.h>

namespace {

class MemoryLoader : public wxTranslationsLoader
{
public:
    MemoryLoader(wxString domain, std::string catalogue)
        : m_domain(std::move(domain)), m_catalogue(std::move(catalogue))
    {
    }

    wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString& lang) override
    {
        if (domain != m_domain || lang != "de")
            return nullptr;
        // The catalogue contains zero bytes, so it is copied by size and not as a C string.
        wxCharBuffer data(m_catalogue.size());
        std::memcpy(data.data(), m_catalogue.data(), m_catalogue.size());
        return wxMsgCatalog::CreateFromData(data, domain);
    }

    wxArrayString GetAvailableTranslations(const wxString& domain) const override
    {
        wxArrayString languages;
        if (domain == m_domain)
            languages.Add("de");
        return languages;
    }

private:
    wxString m_domain;
    std::string m_catalogue;
};

void AppendWord(std::string& out, std::uint32_t value)
{
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.append(bytes, sizeof value);
}

}  // namespace

std::string BuildMoCatalogue(const std::map<std::string, std::string>& messages)
{
    std::map<std::string, std::string> entries = messages;
    // The empty original carries the header. It replaces an empty key among the messages and sorts
    // first.
    entries[""] = "Content-Type: text/plain; charset=UTF-8\n";

    const auto count = static_cast<std::uint32_t>(entries.size());
    // Seven header words of 4 bytes, then two tables of 8 bytes per entry. Two messages make count
    // 3, translationsAt 52 and stringsAt 76.
    const std::uint32_t originalsAt = 28;
    const std::uint32_t translationsAt = originalsAt + 8 * count;
    std::uint32_t stringsAt = translationsAt + 8 * count;

    std::string tables[2];
    std::string strings;
    for (const auto& [original, translation] : entries) {
        const std::string* texts[2] = {&original, &translation};
        for (int which = 0; which < 2; ++which) {
            // The length leaves out the closing zero stored after each text.
            AppendWord(tables[which], static_cast<std::uint32_t>(texts[which]->size()));
            AppendWord(tables[which], stringsAt + static_cast<std::uint32_t>(strings.size()));
            strings += *texts[which];
            strings += '\0';
        }
    }

    std::string mo;
    for (std::uint32_t word : {0x950412deu, 0u, count, originalsAt, translationsAt, 0u, stringsAt})
        AppendWord(mo, word);
    return mo + tables[0] + tables[1] + strings;
}

ScopedMemoryCatalogue::ScopedMemoryCatalogue(const std::string& domain,
                                             const std::map<std::string, std::string>& messages)
{
    auto* translations = new wxTranslations;
    // The translations object owns the loader, and wxTranslations::Set below takes over the
    // translations object.
    translations->SetLoader(new MemoryLoader(wxString::FromUTF8(domain), BuildMoCatalogue(messages)));
    translations->SetLanguage("de");
    m_loaded = translations->AddCatalog(wxString::FromUTF8(domain));
    wxTranslations::Set(translations);
}

ScopedMemoryCatalogue::~ScopedMemoryCatalogue()
{
    wxTranslations::Set(nullptr);
}
