#pragma once

// One row of the language table: ISO 639-2 (terminology) code, ISO 639-1
// code and English name, each zero-padded.
struct _LanguageCodeRow {
    char code3[4];
    char code2[4];
    char name[20];
};

// Looks a language up by its two- or three-letter code. Unknown codes, and
// anything that is not a code at all, give English, so that every audio
// track carries a valid language.
class CLanguageCodes {
public:
    explicit CLanguageCodes(const char* code);

    void GetLanguageCode2Char(char* out) const;
    void GetLanguageCode3Char(char* out) const;
    void GetEnglishLanguageName(char* out) const;
    // The packed form of the three-letter code used by the MP4 media header.
    unsigned short GetQTLanguageCode() const;

private:
    const _LanguageCodeRow* row;
};
