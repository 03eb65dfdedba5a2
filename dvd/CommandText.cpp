/*
 * Turns the bytes of one navigation command into readable text, using name tables indexed by bit
 * fields of the command. Disassemble first builds the comparison and link texts, then picks a
 * layout by the high nibble of byte 0 and joins the pieces. JumpText, BranchText and CompareText
 * each decode one part into the buffer they are given. The functions share no state, and the names
 * they return are constant strings that the caller must not free.
 */
#include "dvd/CommandText.h"

#include "dvd/ByteOrder.h"

#include <cstdio>

namespace DVDCommandText {

namespace {

// RegisterName indexes this with 0 to 16, so the table needs all 17 entries in number order.
const char* const kGeneralNames[] = {"GPRM0",  "GPRM1",  "GPRM2",  "GPRM3",  "GPRM4",  "GPRM5",
                                     "GPRM6",  "GPRM7",  "GPRM8",  "GPRM9",  "GPRM10", "GPRM11",
                                     "GPRM12", "GPRM13", "GPRM14", "GPRM15", "GPRM16"};
// Entry 0 belongs to register 128; the 28 entries cover 128 to 155, the range RegisterName lets
// through.
const char* const kSystemNames[] = {
    "SPRM0 (M_LCD)",     "SPRM1(ASTN)",         "SPRM2(SPTN)",           "SPRM3(AGLN)",
    "SPRM4 (TTN)",       "SPRM5 (VTS_TTN)",     "SPRM6 (TT_PGCN)",       "SPRM7 (PTTN)",
    "SPRM8 (HL_BTNN)",   "SPRM9 (NV_TMR)",      "SPRM10 (NV_TMR_PGC)",   "SPRM11 (P_AMXMD)",
    "SPRM12 (CTY_CD)",   "SPRM13 (PTL_LVL)",    "SPRM14 (P_CFG VID)",    "SPRM15 (P_CFG AUD)",
    "SPRM16 (INI_LCD)",  "SPRM17 (INI_LCD_EXT)", "SPRM18 (INI_LCD SPST)", "SPRM19 (INI_LCD_EXT SPTS)",
    "SPRM20 (P_RCD)",    "SPRM21 ",             "SPRM22 ",               "SPRM23 ",
    "SPRM24 ",           "SPRM25 ",             "SPRM26 ",               "SPRM27 "};
// Indexed by bits 4 to 6 of byte 1, so all eight slots must exist. The order follows the cases of
// CDVDEmulator::Compare, where 3, shown as BE, tests for not equal.
const char* const kCompareNames[] = {"Illegal Compare", "BC", "EQ", "BE", "GE", "GT", "LE", "LT"};
// Operations count from 1: Mov is 1 and Xor is 11, in the order of the cases in
// CDVDEmulator::SetRegisterOperation.
const char* const kSetNames[] = {"Mov", "Swp", "Add", "Sub", "Mul", "Div", "Mod", "Rnd", "And", "Or", "Xor"};
const char* const kSetSystemNames[] = {"SetSTN", "SetNVTMR", "SetGPRMMD", "SetAMXMD", "Invalid Operation", "SetHL_BTN"};
// Indexed by the low four bits of byte 7 without a range check, so there must be 16 entries.
const char* const kSubInstructionNames[] = {"LinkNoLink", "LinkTopC",    "LinkNextC",   "LinkPrevC",
                                            "Invalid",    "LinkTopPG",   "LinkNextPG",  "LinkPrevPG",
                                            "Invalid",    "LinkTopPGC",  "LinkNextPGC", "LinkPrevPGC",
                                            "LinkGoUpPGC", "LinkTailPGC", "Invalid",     "Invalid"};
// The first two entries only hold their places, since BranchText handles types 0 and 1 before it
// reads this table.
const char* const kLinkNames[] = {"Invalid Link", "LinkSIns", "Invalid Link", "Invalid Link",
                                  "LinkPGCN",     "LinkPTTN", "LinkPGN",      "LinkCN"};

// Drops the top bit of byte 2 and puts the rest above byte 3: 0x81 and 0x05 give 0x0100 | 0x05,
// which is 261.
int MenuPgcn(const unsigned char* c) { return ((c[2] << 8) & 0x7FFF) | c[3]; }

void JumpText(const unsigned char* c, char* text, int size, bool withTitleSet)
{
    switch (c[1] & 0x0F) {
    case 1:
        snprintf(text, (size_t)size, "exit");
        break;
    case 2:
        snprintf(text, (size_t)size, "JumpTT %d", c[5]);
        break;
    case 3:
        snprintf(text, (size_t)size, "JumpVTS_TT %d", c[5] & 0x7F);
        break;
    case 5:
        // The chapter number has ten bits, two of them from byte 2: 0x05 and 0x02 give 0x100 |
        // 0x02, which is 258.
        snprintf(text, (size_t)size, "JumpVTS_PTT TTN = %d PTT = %d ", c[5] & 0x7F, ((c[2] << 8) & 0x3FF) | c[3]);
        break;
    case 6:
        if (withTitleSet)
            snprintf(text, (size_t)size, "JumpSS PGCN = %d Domain = %d MenuId = %d  vts= %d", MenuPgcn(c), c[5] >> 6,
                     c[5] & 0x0F, c[4]);
        else
            snprintf(text, (size_t)size, "JumpSS PGCN = %d Domain = %d MenuId = %d ", MenuPgcn(c), c[5] >> 6,
                     c[5] & 0x0F);
        break;
    case 8:
        snprintf(text, (size_t)size, "CallSS PGCN = %d CN = %d Domain = %d MenuId = %d ", MenuPgcn(c), c[4], c[5] >> 6,
                 c[5] & 0x0F);
        break;
    default:
        snprintf(text, (size_t)size, "Invalid jump option");
        break;
    }
}

} // namespace

const char* RegisterName(unsigned int r)
{
    if (r <= 16)
        return kGeneralNames[r];
    if (r >= 128 && r <= 155)
        return kSystemNames[r - 128];
    return "Invalid register";
}

const char* SetOptionName(int operation)
{
    return operation >= 1 && operation <= 11 ? kSetNames[operation - 1] : "Invalid Operation";
}

const char* SetSystemOptionName(int operation)
{
    return operation >= 1 && operation <= 6 ? kSetSystemNames[operation - 1] : "Invalid Operation";
}

void BranchText(const unsigned char* c, char* text, int size)
{
    int type = c[1] & 0x0F;
    if (type == 0)
        snprintf(text, (size_t)size, "%s", "");
    else if (type == 1)
        snprintf(text, (size_t)size, "%s", kSubInstructionNames[c[7] & 0x0F]);
    else
        snprintf(text, (size_t)size, "%s %d", type < 8 ? kLinkNames[type] : "Invalid Link", c[7]);
}

void CompareText(const unsigned char* c, char* text, int size)
{
    // A zero high nibble means that the command runs unconditionally, so the prefix stays empty.
    if (c[1] < 16) {
        snprintf(text, (size_t)size, "%s", "");
        return;
    }
    // Bit 7 is masked off here because it only tells an immediate operand from a register. With
    // byte 1 = 0xA1, byte 3 = 5 and bytes 4 and 5 = 0x00 0x03 the text is "if ( GPRM5 EQ 0x0003
    // )".
    const char* operation = kCompareNames[(c[1] >> 4) & 7];
    if (c[1] & 0x80)
        snprintf(text, (size_t)size, "if ( %s %s 0x%.2x%.2x )", RegisterName(c[3]), operation, c[4], c[5]);
    else
        snprintf(text, (size_t)size, "if ( %s %s %s )", RegisterName(c[3]), operation, RegisterName(c[4]));
}

void Disassemble(const unsigned char* c, char* text, int size, bool withTitleSet)
{
    if (!c || !text || size <= 0)
        return;
    // Groups without a case below, such as 0x9, return this empty string.
    text[0] = 0;
    char compare[96], link[64], middle[128];
    // Both parts are built before the group is known; groups that have no use for one simply leave
    // it out. Text too long for a local buffer is cut, not overrun.
    CompareText(c, compare, sizeof(compare));
    BranchText(c, link, sizeof(link));
    switch (c[0] >> 4) {
    case 0x0:
        switch (c[1] & 0x0F) {
        case 0:
            snprintf(text, (size_t)size, "NOP");
            break;
        case 1:
            snprintf(text, (size_t)size, "%s Goto %d", compare, (c[6] << 8) | c[7]);
            break;
        case 2:
            snprintf(text, (size_t)size, "%s Break", compare);
            break;
        case 3:
            snprintf(text, (size_t)size, "%s SetTmpPTL", compare);
            break;
        default:
            snprintf(text, (size_t)size, "Nop/Goto/CompareGoto");
            break;
        }
        break;
    case 0x1:
    case 0x2:
        snprintf(text, (size_t)size, "%s %s", compare, link);
        break;
    case 0x3:
        JumpText(c, middle, sizeof(middle), withTitleSet);
        snprintf(text, (size_t)size, "%s %s", compare, middle);
        break;
    case 0x4:
        snprintf(middle, sizeof(middle), "Set %s  %s ", SetSystemOptionName(c[0] & 0x0F), RegisterName(c[5]));
        snprintf(text, (size_t)size, "%s %s %s", compare, middle, link);
        break;
    case 0x5:
        snprintf(middle, sizeof(middle), "Set %s  0x%.2d", SetSystemOptionName(c[0] & 0x0F),
                 (int)DVDBytes::BE16(c + 5));
        snprintf(text, (size_t)size, "%s %s %s", compare, middle, link);
        break;
    case 0x6:
        snprintf(middle, sizeof(middle), "Set %s %s %s", RegisterName(c[3]), SetOptionName(c[0] & 0x0F),
                 RegisterName(c[5]));
        snprintf(text, (size_t)size, "%s %s %s", compare, middle, link);
        break;
    case 0x7:
    case 0x8:
        // Bytes 71 00 00 03 00 0A 00 00 give "Set GPRM3 Mov 0x000A" here. The empty comparison and
        // link still leave a space on either side in the final text.
        snprintf(middle, sizeof(middle), "Set %s %s 0x%.2X%.2X", RegisterName(c[3]), SetOptionName(c[0] & 0x0F), c[4],
                 c[5]);
        snprintf(text, (size_t)size, "%s %s %s", compare, middle, link);
        break;
    case 0xA:
        snprintf(text, (size_t)size, "Compare & Set-LinkSins 0xA0");
        break;
    case 0xC:
        snprintf(text, (size_t)size, "Compare-Set & LinkSins 0xC0");
        break;
    default:
        break;
    }
}

} // namespace DVDCommandText
