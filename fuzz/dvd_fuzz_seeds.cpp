// Writes the seed corpora of the DVD fuzz targets: generated packages and
// information files. Usage: dvd_fuzz_seeds <folder>; writes <folder>/container,
// <folder>/ifo and <folder>/package.
#include "dvd/support/DvdPackageBuilder.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

using namespace DvdTest;

namespace {

// The folder must exist before the call: "wb" creates or empties the file but never makes a
// folder, so main runs mkdir first.
void Write(const std::string& path, const Bytes& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}


PackageSpec Disc()
{
    PgcSpec chain;
    chain.programs = {1, 2};
    // The cells vector counts from zero while programs counts from one, so cells[1] and cells[2]
    // are the second and third cells. These two form the block and the first cell stays outside
    // it.
    chain.cells.resize(3);
    chain.cells[1].blockMode = FirstInBlock;
    chain.cells[1].blockType = 1;
    chain.cells[2].blockMode = LastInBlock;
    chain.cells[2].blockType = 1;
    chain.pre = {Cmd({0x71, 0, 0, 3, 0, 7, 0, 0}), Cmd({0x30, 0x02, 0, 0, 0, 1, 0, 0})};
    chain.post = {Cmd({0x30, 0x08, 0, 0, 1, 0x42, 0, 0}), Cmd({0x21, 0x04, 0, 0, 0, 0, 0, 1})};
    chain.cellCommands = {Cmd({0x20, 0x07, 0, 0, 0, 0, 4, 2})};
    chain.time = Time(0, 30, 0);
    PackageSpec disc = OneTitlePackage(chain);
    PgcSpec firstPlay;
    firstPlay.pre = {Cmd({0x30, 0x06, 0, 0, 0, 0x42, 0, 0})};
    disc.vmg.firstPlay = firstPlay;
    LanguageUnit unit;
    unit.chains = {{MenuCategory(2), chain}};
    disc.vmg.menus = {unit};
    disc.titleSets[0].menus = {unit};
    NavRecord record{5, {{{1, 2, 3}, 4}}};
    // The same record goes under both keys, and key 3 also gets a record with an empty list, so
    // filled and empty records are both in the seed.
    disc.navInfo = BuildNavInfo({{0, {record}}, {3, {record, NavRecord{9, {}}}}});
    disc.files = {{"AV_TS/VTS_01_1.XVO", Pattern(700, 1)}, {"AV_TS/VTS_01_2.XVO", Pattern(300, 2)}};
    return disc;
}

// A first play into a still menu whose two buttons start the title, with its
// navigation pack in the navigation file or only in the menu sample file.
PackageSpec MenuDisc(bool navigationFile)
{
    PackageSpec disc = OneTitlePackage(ChainOf({1, 2}, 3));
    PgcSpec firstPlay;
    firstPlay.pre = {Cmd({0x30, 0x06, 0, 0, 0, 0x42, 0, 0})};
    disc.vmg.firstPlay = firstPlay;
    PgcSpec menu = ChainOf({1}, 1);
    menu.cells[0].stillTime = 255;
    // The cell's first sector, its lastVobuStart and pack.sector below are all 2, which ties the
    // navigation pack to this menu cell. Change them together.
    menu.cells[0].firstSector = 2;
    menu.cells[0].lastVobuStart = 2;
    LanguageUnit unit;
    unit.chains = {{MenuCategory(2), menu}};
    disc.vmg.menus = {unit};
    NavPackSpec pack;
    pack.sector = 2;
    pack.prevVobu = 1;
    pack.elapsedSeconds = 20;
    NavButton button;
    button.x2 = 100;
    button.y2 = 50;
    button.command = Cmd({0x30, 0x02, 0, 0, 0, 1, 0, 0});
    // Both buttons are copies with the same area and command, so whichever is chosen does the same
    // thing.
    pack.buttons = {button, button};
    // Just one of the two members is filled here; the other keeps what OneTitlePackage gave it.
    if (navigationFile)
        disc.navInfo = BuildNavInfo({{0, {NavRecordOf(pack)}}});
    else
        disc.files = {{"AV_TS/VIDEO_TS.XVO", BuildSampleFile({pack})}};
    return disc;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    std::string root = argv[1];
    // The empty name comes first because mkdir makes one level at a time: the root has to exist
    // before its subfolders, and the root's own parent must already be there. The result is not
    // looked at, so folders left from an earlier run do no harm.
    for (const char* sub : {"", "/container", "/ifo", "/package"})
        mkdir((root + sub).c_str(), 0755);
    PackageSpec disc = Disc();
    Write(root + "/package/disc.zip", BuildPackage(disc));
    Write(root + "/package/disc64.zip", BuildPackage(disc, {true, 0, 0}));
    Write(root + "/package/menu.zip", BuildPackage(MenuDisc(true)));
    Write(root + "/package/menu-sample.zip", BuildPackage(MenuDisc(false)));
    Write(root + "/container/disc.zip", BuildPackage(disc));
    Write(root + "/container/disc64.zip", BuildPackage(disc, {true, 0, 0}));
    std::vector<ZipEntry> entries = PackageEntries(disc);
    // The loop takes each entry by reference; with a copy the flag would be lost and extra64.zip
    // would be built from unchanged entries.
    for (ZipEntry& e : entries)
        e.zip64Offset = true;
    Write(root + "/container/extra64.zip", BuildZip(entries));
    // The information files are written bare, without an archive around them, because the target
    // for this folder hands its input straight to the two parsers.
    Write(root + "/ifo/VIDEO_TS.IFO", BuildVideoManager(disc.vmg));
    Write(root + "/ifo/VTS_01_0.IFO", BuildTitleSet(disc.titleSets[0]));
    return 0;
}
