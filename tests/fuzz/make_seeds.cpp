// Writes a seed corpus for each fuzz target, made by the project's own writers:
//   tarvo_fuzz_seeds <directory>   ->  <directory>/<target>/seed-N
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/menu_file.h"
#include "formats/script_file.h"
#include "formats/setup_file.h"
#include "formats/key_file.h"
#include "changes/tree_change.h"
#include "changes/tree_replace.h"
#include "scripts/script_lines.h"
#include "shell/sample_tree.h"
#include "tree/tree_export.h"

using namespace tarvo;
namespace fs = std::filesystem;

namespace {

// Creates the target's directory and writes the seeds as seed-1, seed-2 and so on. A directory
// that already exists is no error. A second run overwrites files of the same number, but a list
// that has become shorter leaves the higher numbers from before in place.
void WriteSeeds(const fs::path& root, const std::string& target, const std::vector<std::string>& seeds) {
  const fs::path dir = root / target;
  fs::create_directories(dir);
  int n = 0;
  for (const std::string& seed : seeds) {
    // Binary mode keeps line feeds and NUL bytes as they are; the seeds depend on exact bytes.
    std::ofstream out(dir / ("seed-" + std::to_string(++n)), std::ios::binary | std::ios::trunc);
    out << seed;
  }
}

// Builds a choice of kind "P" with its last text empty. The values go in by position, so their
// order must follow the fields of MenuChoice.
MenuChoice Program(std::string title, std::string drive, std::string dir, std::string command) {
  return MenuChoice{std::move(title), "P", "N", std::move(drive), std::move(dir), std::move(command), "Y", ""};
}

std::vector<std::string> MenuSeeds() {
  // Index 2 stays untitled between used slots, so the packed file has a gap to carry.
  MenuChoices menu;
  menu[0] = Program("Word Processing", "C", "\\WP51", "WP");
  menu[1] = MenuChoice{"Games", "M", "", "", "", "", "", "PW"};
  // One marker and eighteen markers fill the drive and the directory to the widths that
  // menu_file_fuzz allows, 1 and 18.
  menu[3] = MenuChoice{"Backup", "P", "N", std::string(1, kScriptMarker), std::string(18, kScriptMarker), "", "N", ""};
  menu[4] = MenuChoice{"Undecided", " ", " ", " ", "", "", "", ""};
  MenuChoices full;
  // The array counts from 0 and ChoiceLetter from 1, hence k + 1.
  for (int k = 0; k < kChoicesPerMenu; ++k) full[static_cast<size_t>(k)] = Program("Choice " + std::string(1, ChoiceLetter(k + 1)), ".", "\\", "RUN.EXE");
  MenuChoices only_d;
  only_d[3] = MenuChoice{"Games", "M", "", "", "", "", "", ""};
  const std::string packed = PackMenuFile(menu);
  // Besides the three whole files there are two damaged ones: the first file cut to its first 100
  // bytes, and an empty file.
  return {PackMenuFile(menu), PackMenuFile(full), PackMenuFile(only_d), packed.substr(0, 100), ""};
}

std::vector<std::string> SetupSeeds() {
  SetupRecord custom{"My Menus", "LOGOUT.BAT", "EXIT", "MODIFY", "Of", "2", "8", "1"};
  // Input for CheckWriter in setup_file_fuzz: eight texts, each ended by a line feed, then 48
  // bytes that make twelve colours of four bytes. Each colour reads as 0x07070707, far above the
  // 99 that may come back. At 26 + 48 = 74 bytes it is also a wrong size for a record.
  const std::string writer_values = std::string("Title\nEXIT\nPW\nMP\n10\n3\n6\n1\n") + std::string(48, '\x07');
  return {PackSetupRecord(SetupProgramDefaults(), DefaultColors(7)),
          PackSetupRecord(MenuEditorSetupDefaults(), DefaultColors(1)),
          PackSetupRecord(custom, DefaultColors(7)), writer_values,
          std::string(kSetupRecordSize, '\0')};  // what a crash leaves of a file being written
}

std::vector<std::string> KeySeeds() {
  // The last two seeds, below, are the limits: twenty plain keys where at most fifteen are kept,
  // and a NUL at the very end, which starts an extended key but has no scan byte after it. The
  // length 3 is given because a C string would stop at that NUL.
  return {EncodeKeyBytes({Plain('3'), Plain('C'), Plain('E'), Plain(175)}),
          EncodeKeyBytes({Plain('S')}), EncodeKeyBytes({Plain(20)}),
          EncodeKeyBytes({Extended(59), Plain('x'), Extended(83), Extended(72)}),
          std::string(20, 'A'), std::string("ab\0", 3)};
}

// Lays the input out as handshake_fuzz takes it apart: HandshakeSeed(1, "3D", "Games\r\n") gives
// the bytes 1, 2, then 3D, then the text. The length has a single byte, so kbd must not exceed 255
// bytes.
std::string HandshakeSeed(int flags, const std::string& kbd, const std::string& tmp) {
  return std::string(1, static_cast<char>(flags)) + std::string(1, static_cast<char>(kbd.size())) + kbd + tmp;
}

std::vector<std::string> HandshakeSeeds() {
  const std::string t = std::string(1, kScriptMarker);
  // The keys "2" come with flags 1 and with flags 3: the menu editor refuses them, the setup
  // program accepts them. "3D" with flags 3 is the refusal the other way round. The long name
  // leaves keys over in the buffer.
  return {HandshakeSeed(1, EncodeKeyBytes({Plain('3'), Plain('C'), Plain('E'), Plain(175)}), "Office\r\nLetters\r\n"),
          HandshakeSeed(1, "3D", "Games\r\n"), HandshakeSeed(0, "3" + t, ""), HandshakeSeed(1, "2", "Games\r\n"),
          HandshakeSeed(3, "2", "Games\r\n"), HandshakeSeed(3, "3D", ""), HandshakeSeed(1, "3ABCDEFGHIJK", "x\ny\n"),
          HandshakeSeed(1, "3A", "Only line")};
}

std::vector<std::string> NameSeeds() {
  // Where the pattern is just x, the seed is there for its name, which goes through the checks
  // behind ValidFileName and IsPlainFileName: a drive and path, two dots in a row, a dot in a
  // directory.
  return {"C*.VAR\nCA.VAR", "*.*\nREADME.TXT", "D?.VAR\nDE.VAR", "MAINMENU.VAR\nmainmenu.var",
          "x\nC:\\MENUS\\A.VAR", "x\nA..VAR", "x\nDIR.X\\A.VAR", "*\nNOEXT"};
}

// The first byte chooses UTF-8 (even) and how the reads are cut; then what a terminal sends.
std::vector<std::string> DecoderSeeds() {
  // In the third seed the first byte is 2: even, so UTF-8; mouse reports on; reads of 1 + 2/2 = 2
  // bytes, which cut the three-byte character e2 95 90 in two. The fourth seed's literal is
  // written in two pieces because a hex escape takes every hex digit that follows, and \xe9 would
  // otherwise run on into abc.
  return {std::string("\x00ab\x1bOB\x1b[1;5A\x1b[3~", 14), std::string("\x07\x1b[200~Pasted\r\ntitle\x1b[201~x"),
          std::string("\x02\xc3\xa9\xe2\x95\x90\xff\x1b\x1b[[A"), std::string("\x01\xe9" "abc\x1b"),
          std::string("\x04\x1bOM\x1bOp\x1b[Z\x1b\t\x7f\x08")};
}

std::vector<std::string> ScriptSeeds() {
  ScriptEditorState script;
  // With no file given, the script's lines come from the choice alone.
  FillScript(script, MenuChoice{"Lotus", "P", "N", "D", "\\LOTUS", "LOTUS", "N", ""}, std::nullopt);
  std::string long_file;
  // 25 lines are more than the twenty the script table holds, so this seed reaches the handling of
  // lines beyond it.
  for (int n = 1; n <= 25; ++n) long_file += "echo line " + std::to_string(n) + "\r\n";
  return {PackScript(script), long_file, "dir\nver\n", "no line end", "\r\n\r\nver\r\n"};
}

// The sample tree's export, and files of it as they are on disk.
std::vector<std::string> TreeSeeds() {
  TreeSnapshot tree;
  tree.files.push_back(TreeFile{TreeFileKind::kMenu, "MAINMENU.VAR", "MAINMENU", true, PackMenuFile(SampleMainMenu())});
  tree.files.push_back(TreeFile{TreeFileKind::kMenu, "A.VAR", "A", true, PackMenuFile(SampleToolsMenu())});
  tree.files.push_back(TreeFile{TreeFileKind::kMenu, "AC.VAR", "AC", true, PackMenuFile(SampleMoreToolsMenu())});
  tree.files.push_back(TreeFile{TreeFileKind::kScript, "C.SCR", "C", true, SampleScript()});
  tree.setup_stored = std::string(kSetupFileName);
  tree.setup_bytes = PackSetupRecord(SampleSetup(), DefaultColors(7));
  // Only the first seed is a tree file; the other three are raw contents, which the target wraps
  // in a tree itself. If the export fails, the first seed is empty.
  return {ExportTree(tree, ExportOptions{}).value_or(""), PackMenuFile(SampleMainMenu()), SampleScript(),
          *tree.setup_bytes};
}

// Journals as a move, a delete and an import write them.
std::vector<std::string> ChangeJournalSeeds() {
  const std::string head = "tarvo tree change 1\nwhat\t";
  const std::string menu = "menu\tMAINMENU.VAR\nbefore\t" + ContentFingerprint("old") + "\n";
  // The parts must agree with each other: 4142 is "AB" in hexadecimal, the same text whose
  // fingerprint stands in the after line. The first and third journals have no committed line, the
  // second has one.
  return {head + "deletion of choice C in MAINMENU.VAR\n" + menu + "after\t" + ContentFingerprint("AB") +
              "\ncontent\t4142\naside\tC.VAR\t.tarvo-aside-C.VAR\naside\tCA.SCR\t.tarvo-aside-CA.SCR\nend\n",
          head + "move of choice A to E in MAINMENU.VAR\n" + menu +
              "after\tnone\nrename\tA.VAR\tE.VAR\nrename\tAC.VAR\tEC.VAR\ncommitted\nend\n",
          head + "move of choice B to D in C.VAR\nmenu\tC.VAR\nbefore\tnone\nafter\tnone\n"
                 "aside\tCD.VAR\t.tarvo-aside-CD.VAR\nrename\tCB.VAR\tCD.VAR\nend\n"};
}

// As the previous version's import and merge wrote them.
std::vector<std::string> ReplaceJournalSeeds() {
  // The kept text is the two former texts joined, and the rewrite lines follow from it: "former A"
  // starts at 0 and is 8 bytes long, so " former setup", with its leading space, starts at 8.
  // Changing one of these texts means changing its offsets and fingerprints as well.
  const std::string body = "keep\t" + ContentFingerprint("former A former setup") + "\nrewrite\tA.VAR\t0\t" +
                           ContentFingerprint("former A") + "\t" + ContentFingerprint("new A") + "\t2049:131\n" +
                           "rewrite\ttarvo.cfg\t8\t" + ContentFingerprint(" former setup") + "\t" +
                           ContentFingerprint("new") + "\nadd\tB.VAR\t" + ContentFingerprint("new B") +
                           "\naside\tZ.SCR\n";
  const std::string head = std::string(kTreeReplaceHeader) + "\n";
  // One body in three states: not committed, committed, and committed with a what line that marks
  // a merge.
  return {head + body + "end\n", head + body + "committed\nend\n",
          head + "what\t" + std::string(kTreeMergeWhat) + "\n" + body + "committed\nend\n"};
}

// The journals of this version: the plans of all of the above.
std::vector<std::string> PlanJournalSeeds() {
  std::vector<std::string> seeds;
  // Each older journal is read and written again in the present format. One that ReadJournal does
  // not take is skipped, so there are at most six seeds and a rejected one shows only as a lower
  // count.
  for (const auto& texts : {ChangeJournalSeeds(), ReplaceJournalSeeds()})
    for (const std::string& text : texts)
      if (const auto plan = ReadJournal(text)) seeds.push_back(WriteJournal(*plan));
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus directory>\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  // The first text is the directory below the root, and it must equal the name of the fuzz target
  // that is to find its seeds there.
  WriteSeeds(root, "menu_file_fuzz", MenuSeeds());
  WriteSeeds(root, "setup_file_fuzz", SetupSeeds());
  WriteSeeds(root, "key_bytes_fuzz", KeySeeds());
  WriteSeeds(root, "handshake_fuzz", HandshakeSeeds());
  WriteSeeds(root, "dos_names_fuzz", NameSeeds());
  WriteSeeds(root, "key_decoder_fuzz", DecoderSeeds());
  WriteSeeds(root, "script_file_fuzz", ScriptSeeds());
  WriteSeeds(root, "tree_file_fuzz", TreeSeeds());
  WriteSeeds(root, "tree_change_journal_fuzz", ChangeJournalSeeds());
  WriteSeeds(root, "tree_replace_journal_fuzz", ReplaceJournalSeeds());
  WriteSeeds(root, "change_plan_journal_fuzz", PlanJournalSeeds());
  return 0;
}
