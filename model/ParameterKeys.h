/*
 * Packs four-character codes into ints at compile time and names the ones the filter uses.
 * ParameterKey does the packing and ParameterKeyText undoes it for display. The Key constants
 * index a ParameterSet and the registry's definitions; Code holds the categories and modes under
 * which the registry groups those keys, and values a parameter can take. Both namespaces draw on
 * one number space, so a code gives the same int wherever it is spelled.
 */
#pragma once
// Parameter keys: a parameter key is a signed 32-bit integer whose four bytes,
// most significant first, are the four ASCII characters of its code
// ("FiMO" is 0x46694D4F). Enumerated parameter values and the parameter
// categories use the same form. Every key is made of printable characters, so
// keys are positive and their numeric order is the byte-wise order of the codes.

#include <QString>
#include <cstdint>

// The key of a four-character code.
constexpr int ParameterKey(const char (&code)[5]) {
    // Each char goes through unsigned char first, since a plain char may be signed and a byte from
    // 0x80 up would then spread ones over the higher bytes. Shifting as uint32_t keeps the top
    // byte out of signed arithmetic. "BW1c" is 0x42, 0x57, 0x31, 0x63 and so becomes 0x42573163.
    // The array bound of 5 is four characters plus the terminator, which is not used; a literal of
    // another length does not compile.
    return static_cast<int>(
        (static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
        (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
        (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
        static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])));
}

// The four characters of a key (for messages and tests).
QString ParameterKeyText(int key);

// The parameters of the film filter, by their codes.
namespace Key {
// The key whose value is the filter mode: BelongsToSetting looks it up to decide which other keys
// a setting holds. For every constant here the name and the quoted code have to be kept alike by
// hand, because the compiler checks the length of the code but not its spelling. Two names with
// one code would share a single registry definition.
inline constexpr int FiMO = ParameterKey("FiMO");
// The order of this list is not the order of iteration. FUsC sorts before FiMO, since 'U' (0x55)
// is less than 'i' (0x69), and maps keyed by these ints follow the numbers.
inline constexpr int FUsC = ParameterKey("FUsC");
inline constexpr int OvIn = ParameterKey("OvIn");
inline constexpr int BWpu = ParameterKey("BWpu");
inline constexpr int PRfo = ParameterKey("PRfo");
inline constexpr int CFbo = ParameterKey("CFbo");
inline constexpr int CFbr = ParameterKey("CFbr");
inline constexpr int CFlb = ParameterKey("CFlb");
inline constexpr int CFsa = ParameterKey("CFsa");
inline constexpr int CFsr = ParameterKey("CFsr");
inline constexpr int CFst = ParameterKey("CFst");
inline constexpr int CFsl = ParameterKey("CFsl");
inline constexpr int PRgr = ParameterKey("PRgr");
inline constexpr int CGst = ParameterKey("CGst");
inline constexpr int CGsh = ParameterKey("CGsh");
inline constexpr int CGmi = ParameterKey("CGmi");
inline constexpr int CGhi = ParameterKey("CGhi");
inline constexpr int CGgo = ParameterKey("CGgo");
inline constexpr int CGau = ParameterKey("CGau");
inline constexpr int CGff = ParameterKey("CGff");
inline constexpr int CGsr = ParameterKey("CGsr");
inline constexpr int CGsa = ParameterKey("CGsa");
inline constexpr int PRto = ParameterKey("PRto");
inline constexpr int CErg = ParameterKey("CErg");
inline constexpr int CEre = ParameterKey("CEre");
inline constexpr int CEgr = ParameterKey("CEgr");
inline constexpr int CEbl = ParameterKey("CEbl");
inline constexpr int PRvi = ParameterKey("PRvi");
inline constexpr int VGva = ParameterKey("VGva");
inline constexpr int VGvs = ParameterKey("VGvs");
inline constexpr int VGrn = ParameterKey("VGrn");
inline constexpr int VGvf = ParameterKey("VGvf");
inline constexpr int VGda = ParameterKey("VGda");
inline constexpr int VGds = ParameterKey("VGds");
inline constexpr int VGce = ParameterKey("VGce");
inline constexpr int TLcp = ParameterKey("TLcp");
inline constexpr int RndS = ParameterKey("RndS");
inline constexpr int CFwc = ParameterKey("CFwc");
inline constexpr int CFco = ParameterKey("CFco");
inline constexpr int PRcf = ParameterKey("PRcf");
inline constexpr int CFfc = ParameterKey("CFfc");
inline constexpr int CFfd = ParameterKey("CFfd");
inline constexpr int CFwa = ParameterKey("CFwa");
inline constexpr int CFpb = ParameterKey("CFpb");
inline constexpr int PRsa = ParameterKey("PRsa");
inline constexpr int CFsb = ParameterKey("CFsb");
inline constexpr int CSbr = ParameterKey("CSbr");
inline constexpr int CSby = ParameterKey("CSby");
inline constexpr int CSbg = ParameterKey("CSbg");
inline constexpr int CSbc = ParameterKey("CSbc");
inline constexpr int CSbb = ParameterKey("CSbb");
inline constexpr int CSbm = ParameterKey("CSbm");
// CSsh, CSmi and CShi differ from CGsh, CGmi and CGhi in the second character alone, so a mixed-up
// letter still compiles and silently addresses the other parameter.
inline constexpr int CSsh = ParameterKey("CSsh");
inline constexpr int CSmi = ParameterKey("CSmi");
inline constexpr int CShi = ParameterKey("CShi");
inline constexpr int CGgc = ParameterKey("CGgc");
inline constexpr int CGcs = ParameterKey("CGcs");
// Codes that differ only in a final digit are consecutive ints: CFs1 is 0x43467331, CFs2 and CFs3
// are one and two more. The same holds for the CFd, CFr, CFy, CFg, CFc, CFb and CFm triples below.
inline constexpr int CFs1 = ParameterKey("CFs1");
inline constexpr int CFs2 = ParameterKey("CFs2");
inline constexpr int CFs3 = ParameterKey("CFs3");
inline constexpr int CFd1 = ParameterKey("CFd1");
inline constexpr int CFd2 = ParameterKey("CFd2");
inline constexpr int CFd3 = ParameterKey("CFd3");
inline constexpr int CFr1 = ParameterKey("CFr1");
inline constexpr int CFr2 = ParameterKey("CFr2");
inline constexpr int CFr3 = ParameterKey("CFr3");
inline constexpr int CFy1 = ParameterKey("CFy1");
inline constexpr int CFy2 = ParameterKey("CFy2");
inline constexpr int CFy3 = ParameterKey("CFy3");
inline constexpr int CFg1 = ParameterKey("CFg1");
inline constexpr int CFg2 = ParameterKey("CFg2");
inline constexpr int CFg3 = ParameterKey("CFg3");
inline constexpr int CFc1 = ParameterKey("CFc1");
inline constexpr int CFc2 = ParameterKey("CFc2");
inline constexpr int CFc3 = ParameterKey("CFc3");
inline constexpr int CFb1 = ParameterKey("CFb1");
inline constexpr int CFb2 = ParameterKey("CFb2");
inline constexpr int CFb3 = ParameterKey("CFb3");
inline constexpr int CFm1 = ParameterKey("CFm1");
inline constexpr int CFm2 = ParameterKey("CFm2");
inline constexpr int CFm3 = ParameterKey("CFm3");
inline constexpr int PRir = ParameterKey("PRir");
inline constexpr int IRco = ParameterKey("IRco");
inline constexpr int IRho = ParameterKey("IRho");
inline constexpr int IRhg = ParameterKey("IRhg");
inline constexpr int PRcz = ParameterKey("PRcz");
// Here the digit is the third character, so a BW2 key lies 0x100 (256) above its BW1 partner, not
// 1 above it.
inline constexpr int BW1c = ParameterKey("BW1c");
inline constexpr int BW1s = ParameterKey("BW1s");
inline constexpr int BW1p = ParameterKey("BW1p");
inline constexpr int BW2c = ParameterKey("BW2c");
inline constexpr int BW2s = ParameterKey("BW2s");
inline constexpr int BW2p = ParameterKey("BW2p");
inline constexpr int PRcc = ParameterKey("PRcc");
inline constexpr int BWcc = ParameterKey("BWcc");
inline constexpr int PRtx = ParameterKey("PRtx");
inline constexpr int TLop = ParameterKey("TLop");
inline constexpr int TLpr = ParameterKey("TLpr");
inline constexpr int TBLy = ParameterKey("TBLy");
inline constexpr int TDLy = ParameterKey("TDLy");
inline constexpr int TLLy = ParameterKey("TLLy");
inline constexpr int TxMO = ParameterKey("TxMO");
inline constexpr int NLnl = ParameterKey("NLnl");
inline constexpr int Intn = ParameterKey("Intn");
inline constexpr int VLsf = ParameterKey("VLsf");
inline constexpr int SEna = ParameterKey("SEna");
inline constexpr int SEca = ParameterKey("SEca");
inline constexpr int SEde = ParameterKey("SEde");
inline constexpr int SEus = ParameterKey("SEus");
inline constexpr int SEmo = ParameterKey("SEmo");
// SEls, SElc and SEld hold maps, not single texts; EmptySettingsRecord puts an empty map under
// each of them.
inline constexpr int SEls = ParameterKey("SEls");
inline constexpr int SElc = ParameterKey("SElc");
inline constexpr int SEld = ParameterKey("SEld");
inline constexpr int LLly = ParameterKey("LLly");
}  // namespace Key

// Categories and enumerated values.
namespace Code {
// Used as a category number beside the modes and 0. The registry tests it ahead of a mode's own
// members, so a key stored under FMAF belongs to every mode unless an exclusion for that mode or
// for FMAF itself applies.
inline constexpr int FMAF = ParameterKey("FMAF");  // category: every filter mode
// A mode code serves twice: as the value under FiMO and as the category number in the registry.
// BelongsToSetting passes the one straight on as the other, so the two uses must keep the same
// number.
inline constexpr int m7cf = ParameterKey("m7cf");  // filter mode: colour film
inline constexpr int m7bw = ParameterKey("m7bw");  // filter mode: black and white
// The three formats are consecutive, 0x66694631 to 0x66694633, but they are not 1, 2 and 3;
// compare with the constants.
inline constexpr int fiF1 = ParameterKey("fiF1");  // film format 135
inline constexpr int fiF2 = ParameterKey("fiF2");  // film format 120
inline constexpr int fiF3 = ParameterKey("fiF3");  // film format 4x5 inches
// CGad and CGsu are values, although they begin like the CG keys above; their last two characters
// keep them apart from those keys.
inline constexpr int CGad = ParameterKey("CGad");  // additive colour system
inline constexpr int CGsu = ParameterKey("CGsu");  // subtractive colour system
}  // namespace Code

// Pins the byte order at build time: packed the other way round, "FiMO" would be 0x4F4D6946 and
// compilation would stop here.
static_assert(Key::FiMO == 0x46694D4F);
// The same check in decimal: 0x42573163 is 1113010531.
static_assert(Key::BW1c == 1113010531);
