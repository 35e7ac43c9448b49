/*
 * Checks how the door reads the twelve items of its chat configuration file. A table of file
 * contents is written to a simulated drive one by one and read back, each giving either twelve
 * expected items or a DOS error number. Two more tests cover a missing file and the example in the
 * sysop's documentation, which must match what the fixture writes byte for byte.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "chat/ReadChatConfig.h"
#include "fixture/BbsDescription.h"
#include "fixture/BbsWriter.h"
#include "fixture/ChatConfigExample.h"
#include "fixture/HostFiles.h"
#include "pc/DosError.h"
#include "support/SimDoor.h"

namespace {

using Items = std::vector<std::string>;

// Lists the fields in the order their items stand in the file, so a reader that swaps two of them
// fails on the "1" to "C" cases.
Items itemsOf(const door::ChatConfig& c) {
  return {c.dividerColor,    c.cornerColor,  c.arrowColor,     c.operatorNameColor,
          c.callerNameColor, c.cycleSwitch,  c.operatorCycleA, c.operatorCycleB,
          c.operatorCycleC,  c.callerCycleA, c.callerCycleB,   c.callerCycleC};
}

struct ConfigCase {
  const char* name;
  std::string file;
  Items expected; // empty: reading fails with "input past end"
};

// The length is given because a plain C string would end at the NUL after the "1": 12 items, 11
// commas, the NUL and the line end make 26 bytes.
const std::string withNul = std::string("1\0,2,3,4,5,6,7,8,9,A,B,C\r\n", 26);

const Items kOneToC = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B", "C"};

// Uses withNul and kOneToC, which must stay above it: objects in one file are initialised in the
// order they are defined. Where line feeds alone separate the items they are dropped, leaving the
// single item "123456789ABC" and then the end of the file.
const ConfigCase kCases[] = {
    {"commas on one line", "1,2,3,4,5,6,7,8,9,A,B,C\r\n", kOneToC},
    {"one item per line", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\nA\r\nB\r\nC\r\n", kOneToC},
    {"a mix, no final line end", "1,2,3\r\n4\r\n5,6,7,8\r\n9,A\r\nB\r\nC", kOneToC},
    {"spaces and tabs around items", " 1 ,\t2,  3  ,4,5,6,7,8,9,A,B, C \r\n", kOneToC},
    {"quoted items keep commas and line ends",
     "\"a,b\",\"x\r\ny\" ,3,4,5,6,7,8,9,A,B,C\r\n",
     {"a,b", "x\r\ny", "3", "4", "5", "6", "7", "8", "9", "A", "B", "C"}},
    {"empty lines and empty items",
     "\r\n,3,4,5,6,7,8,9,A,B,C\r\n",
     {"", "", "3", "4", "5", "6", "7", "8", "9", "A", "B", "C"}},
    {"NUL bytes are dropped", withNul, kOneToC},
    {"a stray line feed is dropped with the CR after it",
     "1\n\r2,3,4,5,6,7,8,9,A,B,C,D\r\n",
     {"12", "3", "4", "5", "6", "7", "8", "9", "A", "B", "C", "D"}},
    {"a thirteenth item and more lines are ignored", "1,2,3,4,5,6,7,8,9,A,B,C,D\r\nmore\r\n",
     kOneToC},
    {"line feeds alone run the lines together", "1\n2\n3\n4\n5\n6\n7\n8\n9\nA\nB\nC\n", {}},
    {"eleven items", "1,2,3,4,5,6,7,8,9,A,B\r\n", {}},
    {"an empty file", "", {}},
};

TEST(ChatConfigReader, ReadsItemsByTheInputRules) {
  for (const ConfigCase& c : kCases) {
    SCOPED_TRACE(c.name);
    support::SimDoor sim;
    // Upper case here, while the fixture writes "GM_DT10.cfg"; the reader has to find the file
    // under both spellings.
    sim.machine.drive.writeFile("GM_DT10.CFG", c.file);
    if (c.expected.empty()) {
      try {
        door::readChatConfig(sim.door);
        // ADD_FAILURE lets the remaining cases run, where FAIL would leave the whole test.
        ADD_FAILURE() << "no failure";
      } catch (const pc::DosError& failure) {
        EXPECT_EQ(failure.number(), 62);
      }
    } else {
      door::readChatConfig(sim.door);
      EXPECT_EQ(itemsOf(sim.door.chatConfig), c.expected);
    }
  }
}

TEST(ChatConfigReader, MissingFileIsFileNotFound) {
  support::SimDoor sim;
  try {
    door::readChatConfig(sim.door);
    FAIL() << "no failure";
  } catch (const pc::DosError& failure) {
    EXPECT_EQ(failure.number(), 53);
  }
}

// The example the sysop's documentation shows is the file `bbs_fixture write` makes for
// "chatconfig example", and the door reads the twelve items it explains.
TEST(ChatConfigReader, TheDocumentedExampleIsWrittenAndRead) {
  std::ifstream doc(std::string(GM_SOURCE_DIR) + "/docs/GM_DT10.cfg.md");
  ASSERT_TRUE(doc) << "docs/GM_DT10.cfg.md";
  std::string line;
  // Skips to the heading. If it is gone the loop stops at the end of the file, shown stays empty
  // and the comparison below fails.
  while (std::getline(doc, line) && line != "## An example") {
  }
  std::string shown;
  bool inBlock = false;
  while (std::getline(doc, line)) {
    const bool indented = line.rfind("    ", 0) == 0;
    // Only the first indented block counts, and an empty line ends it too, so the documented
    // example must have no blank line inside.
    if (inBlock && !indented)
      break;
    inBlock = inBlock || indented;
    // Takes off the four spaces of the Markdown code block and puts back the CR LF that the
    // written file has.
    if (indented)
      shown += line.substr(4) + "\r\n";
  }
  EXPECT_EQ(shown, fixture::exampleChatConfig());

  support::SimDoor sim;
  fixture::writeBbs(fixture::parseDescription("chatconfig example\n"), sim.machine.drive.path());
  EXPECT_EQ(fixture::readFileBytes(std::string(sim.machine.drive.path()) + "/GM_DT10.cfg"),
            fixture::exampleChatConfig());
  door::readChatConfig(sim.door);
  EXPECT_EQ(itemsOf(sim.door.chatConfig),
            (Items{"9", "7", "U", "1", "5", "Y", "1", "9", "U", "5", "A", "U"}));
}

} // namespace
