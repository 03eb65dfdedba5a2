/*
 * Wraps greedily: the text is split into paragraphs at its own line breaks, and a paragraph's
 * words join the current line as long as the measured result fits. The lines are gathered in one
 * string, where an empty paragraph stays an empty line.
 */
#include "Controls/WrapWithin.h"

#include <wx/arrstr.h>
#include <wx/window.h>

namespace {

bool fits(const wxWindow& window, const wxString& text, int width)
{
    return window.GetTextExtent(text).x <= width;
}

// Adds the paragraph's words to the lines, wrapped.
void wrapParagraph(const wxWindow& window, const wxString& paragraph, int width, wxString& lines)
{
    wxString line;
    // The '\0' turns off wxSplit's escape character, so backslashes in the text stay.
    for (const wxString& word : wxSplit(paragraph, ' ', '\0')) {
        const wxString joined = line.empty() ? word : line + ' ' + word;
        if (fits(window, joined, width)) {
            line = joined;
            continue;
        }
        if (!line.empty()) {
            lines << line << '\n';
            line.clear();
        }
        if (fits(window, word, width)) {
            line = word;
            continue;
        }
        // The toolkit would let a word wider than the width run past it.
        for (const wxUniChar c : word) {
            // An empty line takes its first character unmeasured, so the loop moves on even when
            // the width is less than one character.
            if (!line.empty() && !fits(window, line + c, width)) {
                lines << line << '\n';
                line.clear();
            }
            line << c;
        }
    }
    lines << line;
}

} // namespace

wxString WrapWithin(const wxWindow& window, const wxString& text, int width)
{
    if (width <= 0)
        return text;
    wxString lines;
    const wxArrayString paragraphs = wxSplit(text, '\n', '\0');
    for (std::size_t n = 0; n < paragraphs.size(); ++n) {
        if (n > 0)
            lines << '\n';
        wrapParagraph(window, paragraphs[n], width, lines);
    }
    return lines;
}
