// Writes the seed corpora of the fuzz targets for outside text and data:
// service answers made from the service stand-in's sample account, and
// small valid samples of every other format the targets read, each as the
// target expects it (most with a leading byte that picks the reader).
// Usage: service_fuzz_seeds <folder>; writes one subfolder per target.
#include "support/service/ServiceAccount.h"

#include "files/DownloadChunk.h"
#include "files/DownloadResumeInfo.h"

#include <Poco/JSON/Stringifier.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace {

std::string root;

void write(const std::string& target, const std::string& name, const std::string& bytes)
{
    mkdir((root + "/" + target).c_str(), 0755);
    std::ofstream(root + "/" + target + "/" + name, std::ios::binary) << bytes;
}

std::string json(const Poco::Dynamic::Var& value)
{
    std::ostringstream out;
    Poco::JSON::Stringifier::condense(value, out);
    return out.str();
}

// The reader bytes of service_reply_fuzzer, in its order.
enum Reader { CatalogueRecord, DialogFields, ShopOffer, Shops, NewsPosts, UserData, ReplyValues, ServiceError,
              TokenAnswer, StreamingAuthorisation };

void serviceReplies()
{
    const VornTest::ServiceAccount account = VornTest::ServiceAccount::sample(3, "http://127.0.0.1:8088/pictures");
    const auto reply = [](Reader reader, const std::string& body) { return std::string(1, char(reader)) + body; };
    Poco::JSON::Array::Ptr records = new Poco::JSON::Array;
    for (const auto& content : account.content)
        records->add(content.record);
    write("service_reply", "records", reply(CatalogueRecord, json(records)));
    for (const auto& [name, dialog] : account.dialogs)
        write("service_reply", "dialog-" + name, reply(DialogFields, json(dialog)));
    Poco::JSON::Array::Ptr items = new Poco::JSON::Array;
    items->add(VornTest::ServiceAccount::shopItem("Film", 7, {{"Web", "4,99 EUR"}, {"Store", "5,99 EUR"}}));
    Poco::JSON::Array::Ptr categories = new Poco::JSON::Array;
    categories->add(VornTest::ServiceAccount::shopItemCategory(1, "New", items));
    write("service_reply", "shop-items", reply(ShopOffer, json(categories)));
    write("service_reply", "shops", reply(Shops, json(account.shops)));
    write("service_reply", "news", reply(NewsPosts, json(account.news)));
    write("service_reply", "user-data",
          reply(UserData, R"([{"ID":"item.position","data":"12","date":"2024-02-03T04:05:06Z","type":"User"},)"
                          R"({"ID":"17","data":"{\"id\":\"a1\"}","date":"2024-02-03T04:05:06+01:00",)"
                          R"("type":"Annotation"}])"));
    write("service_reply", "values", reply(ReplyValues, R"({"url":"http://x/","message":"ok","status":"3"})"));
    write("service_reply", "error", reply(ServiceError, R"({"Message":"Failed ---> the reason"})"));
    write("service_reply", "token",
          reply(TokenAnswer, R"({"access_token":"a","token_type":"Bearer","expires_in":3600,)"
                             R"("refresh_token":"r","userName":"reader@example.com"})"));
    write("service_reply", "streaming",
          reply(StreamingAuthorisation,
                R"({"errorCode":0,"videoInfoBaseURL":"//media.example.com/films/42/index.html","videoInfo":{)"
                R"("titles":[{"contentURL":"title1.mp4","content_hls":"https://hls.example.com/1.m3u8"},)"
                R"({"contentURL":"/other/title2.mp4","content_hls":null},{}],"titlePlaylist":[2,"1",0]}})"));
}

void interfaceRequests()
{
    write("interface_request", "annotation", std::string(1, '\0') + R"({"id":"a1","page":3,"note":"x","valid":true})");
    write("interface_request", "annotation-json",
          std::string(1, '\0') + R"({"json":"{\"id\":\"a2\",\"color\":[1,2.5,null]}"})");
    write("interface_request", "resume", std::string(1, '\1') + "action=set&position=1200&chapter=2&data=abc%20d");
    write("interface_request", "bookmark",
          std::string(1, '\2') + "http://127.0.0.1:5359/x?bookmark_title=T&bookmark_data=d&bookmark_position=5");
    write("interface_request", "preferences", std::string(1, '\3') + std::string("Volume\0" "80\0Quote\0\"\\\n", 19));
}

void textFormats()
{
    write("text_formats", "date", std::string(1, '\0') + "2024-02-29T23:59:60.123+05:30");
    write("text_formats", "address", std::string(1, '\1') + "https://user@host.example:8443/a%20b/c?x=1&y=%41#frag");
    write("text_formats", "raw-path", std::string(1, '\2') + "/home/u/Films/50% off?#.zip");
    write("text_formats", "cookies",
          std::string(1, '\3') + "Set-Cookie: a=1; Path=/; Secure\r\nSet-Cookie: b=\"q\"; Max-Age=0\r\n"
                                 "Set-Cookie: c=3; Expires=Wed, 21 Oct 2025 07:28:00 GMT; HttpOnly");
    write("text_formats", "version", std::string(1, '\4') + " 11. 8 .0.11,800");
}

void updateInformation()
{
    write("update_information", "information",
          std::string(1, '\0') + "<?xml version=\"1.0\"?>\n<SoftwareUpdate version=\"1\"><AppVersion>1.3.0.0"
                                 "</AppVersion><DownloadURL>../pkg/Vorn.pkg</DownloadURL><Signature>"
                                 "c2lnbmF0dXJl</Signature></SoftwareUpdate>");
    write("update_information", "settings",
          std::string(1, '\1') + "<SoftwareUpdateInfo><InfoURL>https://u.example/i.xml?Component=App</InfoURL>"
                                 "<AppVersionRef type=\"file\">VERSION</AppVersionRef><Dependencies><file>a"
                                 "</file><file>b</file></Dependencies></SoftwareUpdateInfo>");
    write("update_information", "package-name",
          std::string(1, '\2') + "https://u.example/pkg/Vorn.pkg\nContent-Disposition: attachment; "
                                 "filename=\"Vorn 1.3.pkg\"");
    write("update_information", "signature", std::string(1, '\3') + "c2ln\nbmF0\r\ndXJl==");
}

void downloadResume()
{
    Zida::DownloadResumeInfo info;
    info.chunkSize = 4;
    info.totalSize = 10;
    info.uri = "http://127.0.0.1:8088/files/1/zip";
    info.contentId = "9000000001";
    info.chunks = Zida::buildChunkTable(info.totalSize, info.chunkSize);
    info.chunks[0].loaded = 1;
    info.chunks[0].filled = 4;
    info.chunks[0].slot = 0;
    const std::string noJournal("\xFF\xFF", 2);
    write("download_resume", "partial", noJournal + info.encode() + std::string(4, 'a'));
    const std::string table = Zida::DownloadResumeInfo::encodeChunkTable(info.chunks, true);
    const std::string length{char(table.size() & 0xFF), char(table.size() >> 8)};
    write("download_resume", "journal", length + table + info.encode() + std::string(4, 'a'));
}

void playbackRequests()
{
    const std::string flags{'\3', '\0', '\x10', '\0', '\0', '\0', '\0', '\0', '\0'};
    write("playback_request", "entry", flags + "/req-1/OEBPS/Text/ch%201.xhtml?x=1\nbytes=0-1023");
    write("playback_request", "suffix", flags + "/req-1/a/../b\nbytes=-500");
    write("playback_request", "open", flags + "/req-1/video.mp4\nbytes=4000-");
}

void summaries()
{
    write("summary_markup", "summary",
          "<p>A <b>film</b> <a href=\"https://x.example/\" onclick=\"y()\">link</a><script>z()</script>"
          "<a href='javascript:alert(1)'>no</a><br/></p>");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: service_fuzz_seeds <folder>\n";
        return 2;
    }
    root = argv[1];
    mkdir(root.c_str(), 0755);
    serviceReplies();
    interfaceRequests();
    textFormats();
    updateInformation();
    downloadResume();
    playbackRequests();
    summaries();
    return 0;
}
