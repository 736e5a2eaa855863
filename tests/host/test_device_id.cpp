// The device identifier from the management tool's outputs, and the SHA-256 beneath it.
#include <gtest/gtest.h>

#include <vector>

#include "app/device_id.h"
#include "common/sha256.h"

namespace {

using Outputs = std::vector<std::optional<std::string>>;

// The bytes the tool writes into a pipe under Wine: UTF-16LE with a byte-order mark.
std::string utf16le(std::u16string_view text) {
  // Works on code units and not on characters, so a character beyond 16 bits goes out as its two
  // surrogates: U+10400 is D801 DC00 and becomes the bytes 01 D8 00 DC.
  std::string out = "\xFF\xFE";
  for (char16_t c : text) {
    // The low byte goes first, as little-endian order demands: 'S' (0x0053) becomes 53 00.
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

const std::string kWineBoard = utf16le(u"SerialNumber\r\nNone  \r\n");
// Two disks give two rows; the joined text expected below has only one WINEHDISK, since one value
// is taken from each source.
const std::string kWineDisk = utf16le(u"SerialNumber\r\nWINEHDISK  \r\nWINEHDISK  \r\n");
const std::string kWineCpu = utf16le(u"ProcessorId       \r\n1F8BFBFF000A0671  \r\n");

TEST(Sha256, Fips180Vectors) {
  EXPECT_EQ(vel::sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(vel::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // This message is 56 bytes long, one too many for the padding to fit in the same 64-byte block.
  EXPECT_EQ(vel::sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(vel::sha256_hex("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopq"
                            "rlmnopqrsmnopqrstnopqrstu"),
            "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1");
  // 1,000,000 bytes are exactly 15,625 blocks of 64, so the padding gets a block of its own after
  // a long run of full ones.
  EXPECT_EQ(vel::sha256_hex(std::string(1000000, 'a')),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  // Lengths around the padding boundary (55, 56, 63, 64 bytes).
  EXPECT_EQ(vel::sha256_hex(std::string(55, 'a')), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318");
  // With the 0x80 byte and the 8-byte length, 55 bytes fill one block exactly (55 + 1 + 8 = 64),
  // while 56 need a second one.
  EXPECT_EQ(vel::sha256_hex(std::string(56, 'a')), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a");
  EXPECT_EQ(vel::sha256_hex(std::string(64, 'a')), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb");
}

// Output that starts with the byte-order mark is read as UTF-16LE and the mark is dropped; the
// other samples are read as UTF-8. Decoding does not tidy the text: padding and doubled CRs are
// still there for the later step.
TEST(DeviceId, DecodesTheToolsOutput) {
  EXPECT_EQ(app::decode_tool_output(kWineBoard), "SerialNumber\r\nNone  \r\n");
  EXPECT_EQ(app::decode_tool_output("SerialNumber  \r\r\nABC  \r\r\n"), "SerialNumber  \r\r\nABC  \r\r\n");
  // The surrogate pair has to come out as one four-byte UTF-8 character, not as two halves.
  EXPECT_EQ(app::decode_tool_output(utf16le(u"序列号\r\n𐐀x\r\n")), "序列号\r\n𐐀x\r\n");
  // Ill-formed in its encoding: the source yields nothing.
  EXPECT_EQ(app::decode_tool_output("SerialNumber\r\n\xC3(\r\n"), std::nullopt);
  // Dropping the last byte leaves half a code unit, which makes the whole output unreadable
  // instead of losing just its end.
  EXPECT_EQ(app::decode_tool_output(kWineBoard.substr(0, kWineBoard.size() - 1)), std::nullopt);
  EXPECT_EQ(app::decode_tool_output(utf16le(u"H\r\n") + std::string("\x00\xD8", 2)), std::nullopt);  // lone high surrogate
}

// The outputs stand in the order board, disk, CPU, and the position matters: the makers' filler is
// dropped for the board but kept as a value for the disk.
struct FingerprintCase {
  const char* why;
  Outputs outputs;
  std::optional<std::string> joined;  // the text that is hashed; none: no identifier
};

// Each source gives the first value after its header, trimmed at both ends, with inner spaces kept
// ("5 WD-123"). The values are joined with '|', and a source without one leaves no separator
// behind: a blank disk gives "B1|P1", not "B1||P1".
TEST(DeviceId, JoinsTheUsableSources) {
  const FingerprintCase cases[] = {
      {"Wine's real outputs", {kWineBoard, kWineDisk, kWineCpu}, "None|WINEHDISK|1F8BFBFF000A0671"},
      {"UTF-8 output with the tool's doubled CR",
       {"SerialNumber  \r\r\nPF1ABC  \r\r\n\r\r\n", "SerialNumber\r\r\n 5 WD-123 \r\r\n", "ProcessorId\r\r\nBFEBFBFF\r\r\n"},
       "PF1ABC|5 WD-123|BFEBFBFF"},
      {"makers' filler on the board is skipped",
       {"SerialNumber\r\nTo Be Filled By O.E.M.\r\n", "SerialNumber\r\nD1\r\n", "ProcessorId\r\nP1\r\n"}, "D1|P1"},
      {"filler text from the disk is a value",
       {"SerialNumber\r\nB1\r\n", "SerialNumber\r\nTo Be Filled By O.E.M.\r\n", "ProcessorId\r\nP1\r\n"},
       "B1|To Be Filled By O.E.M.|P1"},
      {"filler compared exactly", {"SerialNumber\r\nto be filled by o.e.m.\r\n", std::nullopt, std::nullopt},
       "to be filled by o.e.m."},
      {"blank disk leaves no empty field", {"SerialNumber\r\nB1\r\n", "SerialNumber\r\n   \r\n", "ProcessorId\r\nP1\r\n"},
       "B1|P1"},
      {"header only", {"SerialNumber\r\n", "SerialNumber", "ProcessorId\r\nP1\r\n"}, "P1"},
      {"CPU only, tool missing for the rest", {std::nullopt, std::nullopt, kWineCpu}, "1F8BFBFF000A0671"},
      {"undecodable output skipped", {std::string("SerialNumber\r\n\xFF\r\n"), std::nullopt, "ProcessorId\r\nP1\r\n"},
       "P1"},
      {"nothing usable", {std::nullopt, utf16le(u"SerialNumber\r\n  \r\n"), ""}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const auto id = app::fingerprint_from_outputs(c.outputs);
    // With no usable source there must be no identifier at all; hashing the empty text would give
    // every such machine the same one.
    if (!c.joined) {
      EXPECT_EQ(id, std::nullopt);
      continue;
    }
    EXPECT_EQ(id, vel::sha256_hex(*c.joined));
  }
  // The Wine outputs' identifier, computed independently of this code.
  const Outputs wine{kWineBoard, kWineDisk, kWineCpu};
  // The loop above hashes its expectation with the same function as the program and would not
  // notice a change in it. This literal fixes the joined text and the hash together.
  EXPECT_EQ(app::fingerprint_from_outputs(wine), "8bf80cc4bd1b4532107cd160494e537bc5376685f7b0d8361f8a3d3886d78241");
}

}  // namespace
