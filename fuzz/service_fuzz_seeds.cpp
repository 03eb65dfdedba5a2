// Writes the seed corpora of the fuzz targets for outside text and data:
// service answers made from the service stand-in's sample account, and
// small valid samples of every other format the targets read, each as the
// target expects it (most with a leading byte that picks the reader).
// Usage: service_fuzz_seeds <folder>; writes one subfolder per target.
#include "support/service/ServiceAccount.h"

#include "files/DownloadChunk.h"
#include "files/DownloadResumeInfo.h"
#include "manager/ContentManager.h"
#include "net/WebCache.h"

#include <Poco/Data/LOB.h>
#include <Poco/Data/Session.h>

#include <Poco/JSON/Stringifier.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>
#include <sys/stat.h>

namespace {

// main sets this before the first writer runs. write and webCacheDatabase build their paths from
// it without a check, so a new writer must not be called earlier.
std::string root;

// Creates the target's folder on demand, so the writers can run in whichever order. mkdir's result
// is ignored because the folder already exists from the second seed on, and after an earlier run.
// The parent has to exist, which main sees to.
void write(const std::string& target, const std::string& name, const std::string& bytes)
{
    mkdir((root + "/" + target).c_str(), 0755);
    // Binary mode keeps zero bytes and line ends as given, since many seeds depend on exact
    // lengths. The temporary stream truncates an older seed of the same name and closes the file
    // at the end of the statement.
    std::ofstream(root + "/" + target + "/" + name, std::ios::binary) << bytes;
}

// Condensed output carries no added white space, so a seed spends its bytes on content rather than
// on layout.
std::string json(const Poco::Dynamic::Var& value)
{
    std::ostringstream out;
    Poco::JSON::Stringifier::condense(value, out);
    return out.str();
}

// The reader bytes of service_reply_fuzzer, in its order.
enum Reader { CatalogueRecord, DialogFields, ShopOffer, Shops, NewsPosts, UserData, ReplyValues, ServiceError,
              // The position is what gets written: TokenAnswer is 8 and StreamingAuthorisation is
              // 9. The target takes the byte modulo its own count of readers, so a reader inserted
              // on one side only would send every later seed to the wrong reader.
              TokenAnswer, StreamingAuthorisation };

// Puts the reader byte in front of each body. Records, dialogs, shops and news come from the
// sample account, so they follow changes made there, while the literal bodies have to be kept in
// step by hand.
void serviceReplies()
{
    const VornTest::ServiceAccount account = VornTest::ServiceAccount::sample(3, "http://127.0.0.1:8088/pictures");
    // The string is built from a count and a char because CatalogueRecord is 0: a literal starting
    // with a zero byte would be taken as an empty C string and the byte would be lost.
    const auto reply = [](Reader reader, const std::string& body) { return std::string(1, char(reader)) + body; };
    Poco::JSON::Array::Ptr records = new Poco::JSON::Array;
    for (const auto& content : account.content)
        records->add(content.record);
    write("service_reply", "records", reply(CatalogueRecord, json(records)));
    for (const auto& [name, dialog] : account.dialogs)
        write("service_reply", "dialog-" + name, reply(DialogFields, json(dialog)));
    // The reader expects the outer array to hold categories, not items, so the film with its two
    // vendor prices is wrapped in one category first.
    Poco::JSON::Array::Ptr items = new Poco::JSON::Array;
    items->add(VornTest::ServiceAccount::shopItem("Film", 7, {{"Web", "4,99 EUR"}, {"Store", "5,99 EUR"}}));
    Poco::JSON::Array::Ptr categories = new Poco::JSON::Array;
    categories->add(VornTest::ServiceAccount::shopItemCategory(1, "New", items));
    write("service_reply", "shop-items", reply(ShopOffer, json(categories)));
    write("service_reply", "shops", reply(Shops, json(account.shops)));
    write("service_reply", "news", reply(NewsPosts, json(account.news)));
    // Two kinds of record: a plain value dated in UTC, and an annotation whose data is itself JSON
    // text inside a string, dated with an hour's offset.
    write("service_reply", "user-data",
          reply(UserData, R"([{"ID":"item.position","data":"12","date":"2024-02-03T04:05:06Z","type":"User"},)"
                          R"({"ID":"17","data":"{\"id\":\"a1\"}","date":"2024-02-03T04:05:06+01:00",)"
                          R"("type":"Annotation"}])"));
    // These keys are among the names that readReplyValues asks for. The status is the text "3", so
    // asking for it as an integer goes through a conversion.
    write("service_reply", "values", reply(ReplyValues, R"({"url":"http://x/","message":"ok","status":"3"})"));
    // The target hands this body over with status 500, so it takes the error path rather than that
    // of a good answer.
    write("service_reply", "error", reply(ServiceError, R"({"Message":"Failed ---> the reason"})"));
    write("service_reply", "token",
          reply(TokenAnswer, R"({"access_token":"a","token_type":"Bearer","expires_in":3600,)"
                             R"("refresh_token":"r","userName":"reader@example.com"})"));
    // Covers the shapes an address can take: a base without a scheme, a relative title, one
    // starting at the host's root with a null stream address, and an empty title. The playlist
    // mixes numbers with a number given as text.
    write("service_reply", "streaming",
          reply(StreamingAuthorisation,
                R"({"errorCode":0,"videoInfoBaseURL":"//media.example.com/films/42/index.html","videoInfo":{)"
                R"("titles":[{"contentURL":"title1.mp4","content_hls":"https://hls.example.com/1.m3u8"},)"
                R"({"contentURL":"/other/title2.mp4","content_hls":null},{}],"titlePlaylist":[2,"1",0]}})"));
}

// A web cache database of two entries, written by the cache itself.
std::string webCacheDatabase()
{
    // This working folder lies next to the targets' folders and stays there after the run, but it
    // is no corpus: only the returned bytes become a seed, through localFiles.
    const std::string folder = root + "/web-cache-source";
    mkdir(folder.c_str(), 0755);
    // Written afresh on every run: the cache keeps one row per address.
    std::remove((folder + "/vp_thumbs.db").c_str());
    {
        // The cache is given a pointer to the manager, so the manager is declared first and
        // destroyed last. The content path is set before the cache is built, since the database is
        // expected in that folder.
        Zida::ContentManager owner;
        owner.setContentPath(folder);
        Zida::WebCache cache(&owner);
        // useRef binds by reference, so the address and the picture are named variables that
        // outlive the statement. The keyword now runs the insert at once, not at a later execute.
        const std::string url = "http://127.0.0.1:8088/pictures/1.png";
        // The length is given because the data is binary: one byte 0x89, three letters, a carriage
        // return and a line feed make 6.
        const Poco::Data::BLOB picture(reinterpret_cast<const unsigned char*>("\x89PNG\r\n"), 6);
        cache.getSession() << "INSERT INTO Entries (url, data, date) VALUES(?, ?, 1700000000)",
            Poco::Data::Keywords::useRef(url), Poco::Data::Keywords::useRef(picture), Poco::Data::Keywords::now;
        // The second row has no picture and the date 0, so a reader also meets a NULL column and
        // the earliest date.
        cache.getSession() << "INSERT INTO Entries (url, data, date) VALUES('https://x.example/2.jpg', NULL, 0)",
            Poco::Data::Keywords::now;
    }
    // Read only after the block above has ended, when the cache and its manager are gone and can
    // no longer write to the file.
    std::ifstream in(folder + "/vp_thumbs.db", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The leading bytes 0 to 3 pick the reader, and each seed has the form that reader takes: JSON,
// form fields, a whole address, or zero-separated pairs.
void interfaceRequests()
{
    write("interface_request", "annotation", std::string(1, '\0') + R"({"id":"a1","page":3,"note":"x","valid":true})");
    // Here the annotation comes as JSON text within a JSON string, so it has to be unescaped and
    // parsed a second time. The null in its list of numbers is deliberate variety in type.
    write("interface_request", "annotation-json",
          std::string(1, '\0') + R"({"json":"{\"id\":\"a2\",\"color\":[1,2.5,null]}"})");
    write("interface_request", "resume", std::string(1, '\1') + "action=set&position=1200&chapter=2&data=abc%20d");
    write("interface_request", "bookmark",
          std::string(1, '\2') + "http://127.0.0.1:5359/x?bookmark_title=T&bookmark_data=d&bookmark_position=5");
    // The length 19 is needed because the text holds zero bytes, at which a C string would end. It
    // counts Volume, 80 and Quote with a zero byte after each (7 + 3 + 6), then a quotation mark,
    // a backslash and a newline. Change the text and the count must change too.
    write("interface_request", "preferences", std::string(1, '\3') + std::string("Volume\0" "80\0Quote\0\"\\\n", 19));
}

void textFormats()
{
    // A leap day, a sixtieth second, a fraction and an offset that is not a whole hour, all in one
    // date.
    write("text_formats", "date", std::string(1, '\0') + "2024-02-29T23:59:60.123+05:30");
    write("text_formats", "address", std::string(1, '\1') + "https://user@host.example:8443/a%20b/c?x=1&y=%41#frag");
    // A raw file path, not an address: the percent sign is followed by no hex digits, and the
    // question mark and hash belong to the name. Reading it as an address would cut or reject it.
    write("text_formats", "raw-path", std::string(1, '\2') + "/home/u/Films/50% off?#.zip");
    // Three cookies: one with flags, one with a quoted value and an age of zero, and one whose
    // expiry date contains a comma, which must not be taken for the end of a cookie.
    write("text_formats", "cookies",
          std::string(1, '\3') + "Set-Cookie: a=1; Path=/; Secure\r\nSet-Cookie: b=\"q\"; Max-Age=0\r\n"
                                 "Set-Cookie: c=3; Expires=Wed, 21 Oct 2025 07:28:00 GMT; HttpOnly");
    write("text_formats", "version", std::string(1, '\4') + " 11. 8 .0.11,800");
}

void updateInformation()
{
    // The download address is relative, so it only has a meaning together with the address the
    // information came from.
    write("update_information", "information",
          std::string(1, '\0') + "<?xml version=\"1.0\"?>\n<SoftwareUpdate version=\"1\"><AppVersion>1.3.0.0"
                                 "</AppVersion><DownloadURL>../pkg/Vorn.pkg</DownloadURL><Signature>"
                                 "c2lnbmF0dXJl</Signature></SoftwareUpdate>");
    write("update_information", "settings",
          std::string(1, '\1') + "<SoftwareUpdateInfo><InfoURL>https://u.example/i.xml?Component=App</InfoURL>"
                                 "<AppVersionRef type=\"file\">VERSION</AppVersionRef><Dependencies><file>a"
                                 "</file><file>b</file></Dependencies></SoftwareUpdateInfo>");
    // The address and the header field are separated by a newline. The two give different file
    // names, and the one in the header is quoted because it contains a space.
    write("update_information", "package-name",
          std::string(1, '\2') + "https://u.example/pkg/Vorn.pkg\nContent-Disposition: attachment; "
                                 "filename=\"Vorn 1.3.pkg\"");
    // The text is broken once by a bare newline and once by a carriage return with newline. Its
    // twelve characters already form whole groups of four, so the two padding signs at the end are
    // surplus.
    write("update_information", "signature", std::string(1, '\3') + "c2ln\nbmF0\r\ndXJl==");
}

// Builds the state with the library's own encoders, so these seeds follow the format when it
// changes. Each starts with a two-byte journal length, then comes the journal if there is one, the
// encoded state and the loaded data.
void downloadResume()
{
    Zida::DownloadResumeInfo info;
    info.chunkSize = 4;
    // Ten bytes in chunks of four do not divide evenly: two full chunks and a last one of two
    // bytes, which brings the short final chunk into play.
    info.totalSize = 10;
    info.uri = "http://127.0.0.1:8088/files/1/zip";
    info.contentId = "9000000001";
    info.chunks = Zida::buildChunkTable(info.totalSize, info.chunkSize);
    // The first chunk is marked as loaded with all 4 bytes in slot 0. The four letters appended to
    // both seeds are its data, so their number has to match filled.
    info.chunks[0].loaded = 1;
    info.chunks[0].filled = 4;
    info.chunks[0].slot = 0;
    const std::string noJournal("\xFF\xFF", 2);
    write("download_resume", "partial", noJournal + info.encode() + std::string(4, 'a'));
    const std::string journal =
        Zida::DownloadResumeInfo::encodeJournal(Zida::DownloadResumeInfo::encodeChunkTable(info.chunks, true));
    // Low byte first: a journal of 300 bytes gives 0x2C and 0x01. Two bytes hold no more than
    // 65535, and that highest value is what the other seed uses for having no journal.
    const std::string length{char(journal.size() & 0xFF), char(journal.size() >> 8)};
    write("download_resume", "journal", length + journal + info.encode() + std::string(4, 'a'));
}

void playbackRequests()
{
    // One flag byte and eight size bytes. Flag 3 sets both bits, below the content folder and
    // header present. On a little-endian machine the size bytes read 0x1000, which the target
    // shifts right by one, giving 2048, so the range 0-1023 asks for the first half.
    const std::string flags{'\3', '\0', '\x10', '\0', '\0', '\0', '\0', '\0', '\0'};
    write("playback_request", "entry", flags + "/req-1/OEBPS/Text/ch%201.xhtml?x=1\nbytes=0-1023");
    write("playback_request", "suffix", flags + "/req-1/a/../b\nbytes=-500");
    write("playback_request", "open", flags + "/req-1/video.mp4\nbytes=4000-");
}

// There is no reader byte here, the whole seed is markup. Ordinary elements stand beside an event
// attribute, a script element and a script address in single quotes.
void summaries()
{
    write("summary_markup", "summary",
          "<p>A <b>film</b> <a href=\"https://x.example/\" onclick=\"y()\">link</a><script>z()</script>"
          "<a href='javascript:alert(1)'>no</a><br/></p>");
}

// Uses the same sample records as serviceReplies, but without a reader byte, as the input is the
// JSON text itself.
void jsonReader()
{
    const VornTest::ServiceAccount account = VornTest::ServiceAccount::sample(3, "http://127.0.0.1:8088/pictures");
    Poco::JSON::Array::Ptr records = new Poco::JSON::Array;
    for (const auto& content : account.content)
        records->add(content.record);
    write("json_reader", "records", json(records));
    // Picks the edges of the number types: negative zero, the lowest signed and the highest
    // unsigned 64-bit integer, and 1e400, which is beyond the range of a double.
    write("json_reader", "numbers", "[0,-0,7,-7,0.5,-1.25e-3,1E+2,123456789012345678,-9223372036854775808,"
                                    "18446744073709551615,1e400]");
    // The raw literal leaves the escapes for the JSON reader to resolve. The pair d834 and dd1e
    // forms the single character U+1D11E, while the list called lone holds halves of pairs that
    // have no partner.
    write("json_reader", "strings",
          R"({"\u00e9\t\"k\"":"\b\f\n\r\t\\\/\"","\ud834\udd1e":"\ud834\udd1e","lone":["\ude00","\ud800"]})");
    write("json_reader", "nested", R"({"a":[{"b":{"c":[null,true,false,"x"]}}],"":{}})");
}

// The placeholders for id and port stay in the text, because the real values exist only once the
// target has started its server. It replaces them before sending.
void playbackHeads()
{
    write("playback_head", "page", "GET /{id}/index.html HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
                                   "Range: bytes=2-5\r\nUser-Agent: fuzz\r\n\r\n");
    write("playback_head", "annotation",
          "POST /api2/{id}/annotations.json HTTP/1.1\r\nHost: localhost:{port}\r\nContent-Length: 29\r\n"
          "Expect: 100-continue\r\n\r\n{\"id\":\"a1\",\"page\":3,\"x\":\"y\"}");
    write("playback_head", "resume", "PUT /api2/{id}/resumedata.json?chapter=2 HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
                                     "Content-Length: 40\r\n\r\n{\"chapter\":1,\"data\":\"d\",\"position\":120}");
    // An absolute target naming another host, a step up to the parent folder, two Host fields and
    // bare newlines as line ends, all in one head.
    write("playback_head", "absolute", "GET http://evil.example/{id}/../x HTTP/1.0\nHost: 127.0.0.1:{port}\n"
                                       "Host: b\n\n");
    // The body has no stated length: a chunk of 5 bytes holds hello, and the chunk of size 0 with
    // its empty line ends the body.
    write("playback_head", "chunked", "POST /api2/{id}/annotations.json HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
                                      "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n");
}

// The reader bytes of service_exchange_fuzzer, in its order.
enum Exchange { DownloadAnswers, Redirects, Subscriptions, RedeemedCode, PurchaseToken, DownloadAddress,
                // SupportRequest is 6, the last of seven. The target takes the first byte modulo
                // seven, so the order has to match there as well.
                SupportRequest };

// The fields must be empty or end with a line break, because Content-Length follows them directly.
// It is counted from the body, so the body "done" gives 4.
std::string httpAnswer(const std::string& status, const std::string& fields, const std::string& body)
{
    return "HTTP/1.1 " + status + "\r\n" + fields + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}

std::string jsonAnswer(const std::string& body)
{
    return httpAnswer("200 OK", "Content-Type: application/json; charset=utf-8\r\n", body);
}

void serviceExchanges()
{
    // Joins the answers with the very separator the target splits at, newlines included. No
    // separator follows the last answer, as that would add an empty one, and no answer may contain
    // it.
    const auto exchange = [](Exchange reader, const std::vector<std::string>& answers) {
        std::string bytes(1, char(reader));
        for (std::size_t i = 0; i < answers.size(); ++i)
            bytes += (i > 0 ? "\n=====\n" : "") + answers[i];
        return bytes;
    };
    // An end record of a ZIP directory with all counts zero, which is a complete archive without
    // entries. Its 4 + 18 bytes are the 22 that the ranges below name.
    const std::string content = "PK\5\6" + std::string(18, '\0');
    // The first answer serves the two-byte probe and the second the whole range, so their order
    // has to be that of the requests.
    write("service_exchange", "download",
          exchange(DownloadAnswers,
                   {httpAnswer("206 Partial Content", "Content-Range: bytes 0-1/22\r\n", content.substr(0, 2)),
                    httpAnswer("206 Partial Content", "Content-Range: bytes 0-21/22\r\n", content)}));
    // The same download, its second body sent in chunks. The chunk size is hexadecimal: 16 stands
    // for 22 bytes.
    write("service_exchange", "download-chunked",
          exchange(DownloadAnswers,
                   {httpAnswer("206 Partial Content", "Content-Range: bytes 0-1/22\r\n", content.substr(0, 2)),
                    "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-21/22\r\nTransfer-Encoding: chunked\r\n\r\n"
                    "16\r\n" + content + "\r\n0\r\n\r\n"}));
    // One redirect with an absolute address back to the server and a cookie, then one with a path
    // only, then the final answer. Three requests use up the three answers.
    write("service_exchange", "redirects",
          exchange(Redirects, {httpAnswer("302 Found", "Location: http://127.0.0.1:{port}/next?a=1\r\n"
                                                       "Set-Cookie: s=1; Path=/\r\n", ""),
                               httpAnswer("301 Moved Permanently", "Location: /last\r\n", ""),
                               httpAnswer("200 OK", "Content-Encoding: identity\r\n", "done")}));
    // The dates come in three forms: UTC, with an offset, and the number 0 in place of a text.
    write("service_exchange", "subscriptions",
          exchange(Subscriptions, {jsonAnswer(R"([{"ID":3,"Title":"Films","Description":"d","NextBillingDate":"2024-01-02T03:04:05Z",)"
                                              R"("ChargeForNextBillingDate":499,"Currency":"EUR","NextRenewalDue":)"
                                              R"("2024-02-02T03:04:05+01:00","CancelationDate":0,"Status":"ok",)"
                                              R"("Active":true}])")}));
    write("service_exchange", "redeemed", exchange(RedeemedCode, {jsonAnswer(R"({"ok":true,"message":"Redeemed"})")}));
    write("service_exchange", "token",
          exchange(PurchaseToken, {jsonAnswer(R"([{"Name":"projectID","Value":"7"},{"Name":"shop","Value":"2"}])")}));
    write("service_exchange", "download-address",
          exchange(DownloadAddress, {jsonAnswer(R"({"url":"http://127.0.0.1:{port}/f.zip","fileType":"zip",)"
                                                R"("downloadInfos":{"size":22}})")}));
    write("service_exchange", "support",
          exchange(SupportRequest, {jsonAnswer(R"({"url":"https://support.example/t/1","message":"Thanks"})")}));
}

// The reader bytes of local_files_fuzzer, in its order.
enum LocalFile { MetaText, MetaFile, ContentAddress, Bookmarks, ContentIdSidecar, WebCacheDatabase,
                 // AudioInformation is 6, so the bytes written by localFiles run from 0 to 6.
                 AudioInformation };

// One seed for each reader. All are short texts except the cache database, which webCacheDatabase
// makes anew on each run.
void localFiles()
{
    const auto file = [](LocalFile reader, const std::string& bytes) { return std::string(1, char(reader)) + bytes; };
    // One document serves two readers, once as text and once as a file. The needed version is
    // written with a comma.
    const std::string meta = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MetaVornDVD version=\"1\">"
                             "<VornUrl>Movie/film.zip</VornUrl><ContentID>12345</ContentID><Action>PLAY</Action>"
                             "<VersionNeeded>1,002</VersionNeeded></MetaVornDVD>\n";
    write("local_files", "meta-text", file(MetaText, meta));
    write("local_files", "meta-file", file(MetaFile, meta));
    // Two paths separated by a newline, with a dot segment, a step to the parent and a doubled
    // slash, so that they have to be normalised before they can be compared or joined.
    write("local_files", "address", file(ContentAddress, "/media/disc/./VORN\n../VORN/Movie//film.zip"));
    // The first bookmark lacks title and data. The second has a two-byte UTF-8 letter and escaped
    // markup, which must come back as text and not as elements.
    write("local_files", "bookmarks",
          file(Bookmarks, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Bookmarks><Bookmark><Chapter>2</Chapter>"
                          "<Position>125</Position></Bookmark><Bookmark><Title>Caf\xC3\xA9 &amp; more</Title>"
                          "<Data>&lt;resume/&gt;</Data><Chapter>3</Chapter><Position>7</Position></Bookmark>"
                          "</Bookmarks>\n"));
    write("local_files", "sidecar", file(ContentIdSidecar, "<metadata><ContentID>9000000001</ContentID></metadata>"));
    write("local_files", "web-cache", file(WebCacheDatabase, webCacheDatabase()));
    write("local_files", "audio",
          file(AudioInformation, "<VornAudio version=\"1\"><Info><ChapterTitleEncoding>utf-8</ChapterTitleEncoding>"
                                 "</Info><Chapters><Chapter><Source>01.mp3</Source><Title>One</Title><PlayLength>10"
                                 "</PlayLength><SourceOffset>100</SourceOffset><SourceLength>2000</SourceLength>"
                                 "</Chapter></Chapters></VornAudio>"));
}

} // namespace

// Returns 2 before touching the disk unless exactly one folder is named.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: service_fuzz_seeds <folder>\n";
        return 2;
    }
    root = argv[1];
    // Creates the last folder of the path only, so its parent has to exist. An existing folder is
    // used again and its seeds are overwritten.
    mkdir(root.c_str(), 0755);
    serviceReplies();
    interfaceRequests();
    textFormats();
    updateInformation();
    downloadResume();
    playbackRequests();
    summaries();
    jsonReader();
    playbackHeads();
    serviceExchanges();
    localFiles();
    return 0;
}
