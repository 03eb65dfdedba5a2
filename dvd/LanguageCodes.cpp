/*
 * Maps a two- or three-letter language code to one row of a constant table and hands out that
 * row's codes, English name and packed form. The lookup runs once, in the constructor, through
 * findRow; the getters then only read the row it chose. Input that matches nothing ends at the
 * English row, so the getters need no error path of their own. This rests on the table keeping a
 * row whose two-letter code is "en".
 */
#include "dvd/LanguageCodes.h"

#include <string.h>
#include <strings.h>

namespace {

// ISO 639-1 languages (without Zulu) in the order of the ISO 639-2 code list.
// Languages with a separate bibliographic code stand twice; both rows carry
// the terminology code, so a bibliographic code is never a key.
const _LanguageCodeRow languagecodes[] = {
    {"aar", "aa", "Afar"},
    {"abk", "ab", "Abkhazian"},
    {"afr", "af", "Afrikaans"},
    {"aka", "ak", "Akan"},
    {"sqi", "sq", "Albanian"},
    {"amh", "am", "Amharic"},
    {"ara", "ar", "Arabic"},
    {"arg", "an", "Aragonese"},
    {"hye", "hy", "Armenian"},
    {"asm", "as", "Assamese"},
    {"ava", "av", "Avaric"},
    {"ave", "ae", "Avestan"},
    {"aym", "ay", "Aymara"},
    {"aze", "az", "Azerbaijani"},
    {"bak", "ba", "Bashkir"},
    {"bam", "bm", "Bambara"},
    {"eus", "eu", "Basque"},
    {"bel", "be", "Belarusian"},
    {"ben", "bn", "Bengali"},
    {"bih", "bh", "Bihari Languages"},
    {"bis", "bi", "Bislama"},
    {"bod", "bo", "Tibetan"},
    {"bos", "bs", "Bosnian"},
    {"bre", "br", "Breton"},
    {"bul", "bg", "Bulgarian"},
    {"mya", "my", "Burmese"},
    {"cat", "ca", "Catalan"},
    {"ces", "cs", "Czech"},
    {"cha", "ch", "Chamorro"},
    {"che", "ce", "Chechen"},
    {"zho", "zh", "Chinese"},
    {"chu", "cu", "Church Slavic"},
    {"chv", "cv", "Chuvash"},
    {"cor", "kw", "Cornish"},
    {"cos", "co", "Corsican"},
    {"cre", "cr", "Cree"},
    {"cym", "cy", "Welsh"},
    {"ces", "cs", "Czech"},
    {"dan", "da", "Danish"},
    {"deu", "de", "German"},
    {"div", "dv", "Divehi"},
    {"nld", "nl", "Dutch"},
    {"dzo", "dz", "Dzongkha"},
    {"ell", "el", "Greek"},
    {"eng", "en", "English"},
    {"epo", "eo", "Esperanto"},
    {"est", "et", "Estonian"},
    {"eus", "eu", "Basque"},
    {"ewe", "ee", "Ewe"},
    {"fao", "fo", "Faroese"},
    {"fas", "fa", "Persian"},
    {"fij", "fj", "Fijian"},
    {"fin", "fi", "Finnish"},
    {"fra", "fr", "French"},
    {"fra", "fr", "French"},
    {"fry", "fy", "Western Frisian"},
    {"ful", "ff", "Fulah"},
    {"kat", "ka", "Georgian"},
    {"deu", "de", "German"},
    {"gla", "gd", "Gaelic"},
    {"gle", "ga", "Irish"},
    {"glg", "gl", "Galician"},
    {"glv", "gv", "Manx"},
    {"ell", "el", "Greek"},
    {"grn", "gn", "Guarani"},
    {"guj", "gu", "Gujarati"},
    {"hat", "ht", "Haitian"},
    {"hau", "ha", "Hausa"},
    {"heb", "he", "Hebrew"},
    {"her", "hz", "Herero"},
    {"hin", "hi", "Hindi"},
    {"hmo", "ho", "Hiri Motu"},
    {"hrv", "hr", "Croatian"},
    {"hun", "hu", "Hungarian"},
    {"hye", "hy", "Armenian"},
    {"ibo", "ig", "Igbo"},
    {"isl", "is", "Icelandic"},
    {"ido", "io", "Ido"},
    {"iii", "ii", "Sichuan Yi"},
    {"iku", "iu", "Inuktitut"},
    {"ile", "ie", "Interlingue"},
    {"ina", "ia", "Interlingua"},
    {"ind", "id", "Indonesian"},
    {"ipk", "ik", "Inupiaq"},
    {"isl", "is", "Icelandic"},
    {"ita", "it", "Italian"},
    {"jav", "jv", "Javanese"},
    {"jpn", "ja", "Japanese"},
    {"kal", "kl", "Kalaallisut"},
    {"kan", "kn", "Kannada"},
    {"kas", "ks", "Kashmiri"},
    {"kat", "ka", "Georgian"},
    {"kau", "kr", "Kanuri"},
    {"kaz", "kk", "Kazakh"},
    {"khm", "km", "Central Khmer"},
    {"kik", "ki", "Kikuyu"},
    {"kin", "rw", "Kinyarwanda"},
    {"kir", "ky", "Kirghiz"},
    {"kom", "kv", "Komi"},
    {"kon", "kg", "Kongo"},
    {"kor", "ko", "Korean"},
    {"kua", "kj", "Kuanyama"},
    {"kur", "ku", "Kurdish"},
    {"lao", "lo", "Lao"},
    {"lat", "la", "Latin"},
    {"lav", "lv", "Latvian"},
    {"lim", "li", "Limburgan"},
    {"lin", "ln", "Lingala"},
    {"lit", "lt", "Lithuanian"},
    {"ltz", "lb", "Luxembourgish"},
    {"lub", "lu", "Luba-Katanga"},
    {"lug", "lg", "Ganda"},
    {"mkd", "mk", "Macedonian"},
    {"mah", "mh", "Marshallese"},
    {"mal", "ml", "Malayalam"},
    {"mri", "mi", "Maori"},
    {"mar", "mr", "Marathi"},
    {"msa", "ms", "Malay"},
    {"mkd", "mk", "Macedonian"},
    {"mlg", "mg", "Malagasy"},
    {"mlt", "mt", "Maltese"},
    {"mon", "mn", "Mongolian"},
    {"mri", "mi", "Maori"},
    {"msa", "ms", "Malay"},
    {"mya", "my", "Burmese"},
    {"nau", "na", "Nauru"},
    {"nav", "nv", "Navajo"},
    {"nbl", "nr", "Ndebele, South"},
    {"nde", "nd", "Ndebele, North"},
    {"ndo", "ng", "Ndonga"},
    {"nep", "ne", "Nepali"},
    {"nld", "nl", "Dutch"},
    {"nno", "nn", "Norwegian"},
    {"nob", "nb", "Bokmal"},
    {"nor", "no", "Norwegian"},
    {"nya", "ny", "Chichewa"},
    {"oci", "oc", "Occitan"},
    {"oji", "oj", "Ojibwa"},
    {"ori", "or", "Oriya"},
    {"orm", "om", "Oromo"},
    {"oss", "os", "Ossetian"},
    {"pan", "pa", "Panjabi"},
    {"fas", "fa", "Persian"},
    {"pli", "pi", "Pali"},
    {"pol", "pl", "Polish"},
    {"por", "pt", "Portuguese"},
    {"pus", "ps", "Pushto"},
    {"que", "qu", "Quechua"},
    {"roh", "rm", "Romansh"},
    {"ron", "ro", "Romanian"},
    {"run", "rn", "Rundi"},
    {"rus", "ru", "Russian"},
    {"sag", "sg", "Sango"},
    {"san", "sa", "Sanskrit"},
    {"sin", "si", "Sinhala"},
    {"slk", "sk", "Slovak"},
    {"slk", "sk", "Slovak"},
    {"slv", "sl", "Slovenian"},
    {"sme", "se", "Northern Sami"},
    {"smo", "sm", "Samoan"},
    {"sna", "sn", "Shona"},
    {"snd", "sd", "Sindhi"},
    {"som", "so", "Somali"},
    {"sot", "st", "Sotho, Southern"},
    {"spa", "es", "Spanish"},
    {"sqi", "sq", "Albanian"},
    {"srd", "sc", "Sardinian"},
    {"srp", "sr", "Serbian"},
    {"ssw", "ss", "Swati"},
    {"sun", "su", "Sundanese"},
    {"swa", "sw", "Swahili"},
    {"swe", "sv", "Swedish"},
    {"tah", "ty", "Tahitian"},
    {"tam", "ta", "Tamil"},
    {"tat", "tt", "Tatar"},
    {"tel", "te", "Telugu"},
    {"tgk", "tg", "Tajik"},
    {"tgl", "tl", "Tagalog"},
    {"tha", "th", "Thai"},
    {"bod", "bo", "Tibetan"},
    {"tir", "ti", "Tigrinya"},
    {"ton", "to", "Tonga"},
    {"tsn", "tn", "Tswana"},
    {"tso", "ts", "Tsonga"},
    {"tuk", "tk", "Turkmen"},
    {"tur", "tr", "Turkish"},
    {"twi", "tw", "Twi"},
    {"uig", "ug", "Uighur"},
    {"ukr", "uk", "Ukrainian"},
    {"urd", "ur", "Urdu"},
    {"uzb", "uz", "Uzbek"},
    {"ven", "ve", "Venda"},
    {"vie", "vi", "Vietnamese"},
    {"vol", "vo", "Volapuk"},
    {"cym", "cy", "Welsh"},
    {"wln", "wa", "Walloon"},
    {"wol", "wo", "Wolof"},
    {"xho", "xh", "Xhosa"},
    {"yid", "yi", "Yiddish"},
    {"yor", "yo", "Yoruba"},
    {"zha", "za", "Zhuang"},
    {"zho", "zh", "Chinese"},
};

// Taken from the array itself, so rows can be added or removed without changing a number
// elsewhere.
const int languageCount = sizeof(languagecodes) / sizeof(languagecodes[0]);

// Scans the table from the top and returns the first row whose key equals the code, ignoring case.
// For example, "DE" is compared with the two-letter column and gives the row deu, de, German.
// "ger" has three letters, is compared with the terminology codes, matches none and gives English.
// The result points into the table, so nobody has to free it.
const _LanguageCodeRow* findRow(const char* code)
{
    // The fallback is found before the code is looked at, because a null code already needs it. It
    // is searched by key rather than by a fixed index, so the order of the rows may change.
    const _LanguageCodeRow* english = 0;
    for (int i = 0; i < languageCount && !english; ++i)
        if (strcmp(languagecodes[i].code2, "en") == 0)
            english = &languagecodes[i];
    if (!code)
        return english;
    // The length picks the column to search, so an empty string or a full name such as "German"
    // cannot match and goes straight to the fallback.
    const size_t length = strlen(code);
    if (length != 2 && length != 3)
        return english;
    // Languages that stand twice have identical rows, so it makes no difference which one is met
    // first. An edit to one of them must be repeated in the other, or the later row's change would
    // never be seen.
    for (int i = 0; i < languageCount; ++i) {
        const char* key = length == 2 ? languagecodes[i].code2 : languagecodes[i].code3;
        if (strcasecmp(key, code) == 0)
            return &languagecodes[i];
    }
    return english;
}

} // namespace

// The object holds just a pointer into the static table, so copies are cheap and stay valid, and
// the code string need not outlive the call. The row is not null as long as the English entry
// exists, which is why the getters use it unchecked.
CLanguageCodes::CLanguageCodes(const char* code)
    : row(findRow(code))
{
}

// Copies the code with its terminating zero, so the caller's buffer needs 3 bytes. A null buffer
// is ignored.
void CLanguageCodes::GetLanguageCode2Char(char* out) const
{
    if (out)
        memcpy(out, row->code2, strlen(row->code2) + 1);
}

// Needs 4 bytes in the caller's buffer: three letters and the terminating zero. The result is the
// terminology code, in lower case as in the table, however the language was asked for.
void CLanguageCodes::GetLanguageCode3Char(char* out) const
{
    if (out)
        memcpy(out, row->code3, strlen(row->code3) + 1);
}

// A buffer of 20 bytes, the size of the name field, holds every name with its terminating zero.
// Only the used part is copied, so bytes behind the zero keep their old content.
void CLanguageCodes::GetEnglishLanguageName(char* out) const
{
    if (out)
        memcpy(out, row->name, strlen(row->name) + 1);
}

// Packs the three letters into 15 bits, five for each, with the first letter highest and the top
// bit left 0. Subtracting 0x60 turns 'a' to 'z' into 1 to 26, which fits five bits only for
// lower-case letters, so the table's three-letter codes must stay lower case. For "eng" the values
// are 5, 14 and 7, giving 5120 + 448 + 7 = 5575, or 0x15C7.
unsigned short CLanguageCodes::GetQTLanguageCode() const
{
    const unsigned char* c = reinterpret_cast<const unsigned char*>(row->code3);
    return static_cast<unsigned short>(((c[0] - 0x60) << 10) | ((c[1] - 0x60) << 5) | (c[2] - 0x60));
}
