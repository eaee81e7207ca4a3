// Local WAV check and conversion: valid, convertible and refused files, lying headers, sox.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "esl/ESL_Object_Manager.h"
#include "uilib/VelmUILibA.h"
#include "uilib/wav/WavFile.h"
#include "uilib/wav/WavFolders.h"
#include "platform/Platform.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Messages the library passes to record() pile up here in call order. record() copies each text
// into a string, so the caller's buffer need not outlive the callback. The list is global because
// the callback is a plain function; SetUp() and check() empty it, and tests that call the
// conversion directly clear it themselves where old reports would disturb a count.
std::vector<std::string> g_reports;
void record(std::int32_t, const char* message, void*) { g_reports.emplace_back(message); }

// Little-endian, as RIFF wants it: 0x1234 goes in as 34 12. Bits above the low 16 are dropped.
void put16(Bytes& b, unsigned v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}
// Writes the id without its terminator, so id needs at least four characters. A negative claimed
// means "use the real body size"; any other value is written as it is, which is how a header comes
// to lie. It is 64 bits wide so that 0xFFFFFFFF can be passed and still not look negative. No pad
// byte is added: after an odd body the caller pushes a 0 itself.
void chunk(Bytes& b, const char* id, const Bytes& body, std::int64_t claimed = -1) {
  b.insert(b.end(), id, id + 4);
  put32(b, claimed < 0 ? std::uint32_t(body.size()) : std::uint32_t(claimed));
  b.insert(b.end(), body.begin(), body.end());
}
// The 16-byte PCM header: bytes per second at offset 8, bytes per frame at 12, bits at 14. For 2
// channels, 8000 Hz and 16 bits these are 32000, 4 and 16. The product is unsigned, so with a rate
// of 0xFFFFFFFF it wraps instead of being undefined.
Bytes fmt_body(unsigned tag, unsigned channels, std::uint32_t rate, unsigned bits) {
  Bytes f;
  put16(f, tag);
  put16(f, channels);
  put32(f, rate);
  put32(f, rate * channels * bits / 8);
  put16(f, channels * bits / 8);
  put16(f, bits);
  return f;
}
// The extensible format header (40 bytes) with the sub-format tag.
Bytes extensible(unsigned sub, unsigned channels, std::uint32_t rate, unsigned bits) {
  Bytes f = fmt_body(0xFFFE, channels, rate, bits);
  // 22 is the number of bytes that follow this field: 2 + 4 + 2 + 14. With the 16 of fmt_body()
  // and the 2 of the field itself that makes 40.
  put16(f, 22);
  put16(f, bits);
  put32(f, channels == 1 ? 4 : 3);
  put16(f, sub);
  f.insert(f.end(), {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
  return f;
}
Bytes wav(const Bytes& fmt, const Bytes& data, std::int64_t claimed_data = -1) {
  Bytes b = {'R', 'I', 'F', 'F'};
  // The RIFF size stays 0, so the accepted files built here also show that the reader does not
  // depend on it.
  put32(b, 0);
  b.insert(b.end(), {'W', 'A', 'V', 'E'});
  chunk(b, "fmt ", fmt);
  chunk(b, "data", data, claimed_data);
  return b;
}
Bytes pcm16(const std::vector<int>& samples) {
  Bytes d;
  for (int s : samples) put16(d, unsigned(s) & 0xFFFF);
  return d;
}
// The top byte is widened before its shift, since shifting an int by 24 could run into the sign
// bit. The index is unchecked: at + 3 must lie inside b, which is why callers first assert the
// file size.
std::uint32_t get32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

// Gives each test an empty directory and an empty report list. A test writes its input with
// write(), runs the check or the conversion, and then looks at g_reports and at the bytes of
// out().
class Wav : public ::testing::Test {
 protected:
  void SetUp() override {
    g_reports.clear();
    ADLL_SetExceptionCallback(&record);
    // The process id keeps test programs that run at the same time apart, and the test name keeps
    // the tests of one process apart. A run that ended before TearDown() may have left a directory
    // of the same name, so it is removed before it is created.
    dir_ = fs::temp_directory_path() /
           ("velm_wav_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    ADLL_DelExceptionCallback();
    fs::remove_all(dir_);
  }
  std::string write(const char* name, const Bytes& b) {
    std::string p = (dir_ / name).string();
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete on disk before its path is handed to the library. An existing file of that
    // name is overwritten.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                             std::streamsize(b.size()));
    return p;
  }
  // A file that cannot be opened gives an empty vector, not an error, so a missing output shows up
  // as a wrong size in the caller.
  static Bytes read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  std::string out() const { return (dir_ / "out.wav").string(); }
  // Acceptance is judged by the reports alone: "" means that nothing was reported, otherwise the
  // first message is returned. Reports from earlier calls are lost here, while those of this call
  // stay in g_reports for counting.
  std::string check(const std::string& p) {
    g_reports.clear();
    AA_CheckWav(p.c_str());
    return g_reports.empty() ? std::string() : g_reports.front();
  }

  // GoogleTest builds a new fixture for each test, so this scope opens before SetUp() and closes
  // after TearDown().
  ESL_Object_Manager_Scope om_;
  fs::path dir_;
};

}  // namespace

// A sample and its negative differ only in the top bit of the code: 0xCE and 0x4E for 1000 and
// -1000, 0x80 and 0x00 for the two extremes. Codes are stored complemented, hence 0xFF for zero.
// The value -4 is already one step away from it.
TEST(WavCodec, UlawEncoderReferencePoints) {
  EXPECT_EQ(LinearToUlaw(0), 0xFF);
  EXPECT_EQ(LinearToUlaw(-4), 0x7E);
  EXPECT_EQ(LinearToUlaw(32767), 0x80);
  EXPECT_EQ(LinearToUlaw(-32768), 0x00);
  EXPECT_EQ(LinearToUlaw(1000), 0xCE);
  EXPECT_EQ(LinearToUlaw(-1000), 0x4E);
}

// Every file in one table: whether AA_CheckWav accepts it, what it reports, whether it converts.
TEST_F(Wav, TableOfFiles) {
  Bytes ulaw8k = wav(fmt_body(7, 1, 8000, 8), Bytes(100, 0xFF));
  // Chunks of any size are skipped, before "fmt " and before "data".
  Bytes big_chunk = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  chunk(big_chunk, "LIST", Bytes(1025, 0));
  // The pad byte after the odd body. The chunk starts at 12 and its body ends at 1045, so "fmt "
  // begins at 1046; without this byte a reader that steps over the pad would look for the id one
  // byte too far.
  big_chunk.push_back(0);
  chunk(big_chunk, "fmt ", fmt_body(7, 1, 8000, 8));
  chunk(big_chunk, "data", Bytes(10, 0xFF));
  Bytes huge_list = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  chunk(huge_list, "fmt ", fmt_body(1, 1, 8000, 16));
  // A size that does not fit in 16 bits, and again an odd one that needs the pad byte below.
  chunk(huge_list, "LIST", Bytes(70001, 'l'));
  huge_list.push_back(0);
  chunk(huge_list, "data", pcm16({1, 2, 3}));
  Bytes zero_chunk = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  chunk(zero_chunk, "LIST", {});
  chunk(zero_chunk, "fmt ", fmt_body(7, 1, 8000, 8));
  chunk(zero_chunk, "data", Bytes(10, 0xFF));
  // A longer "fmt " chunk is read for its first bytes; a shorter one than the PCM header is corrupt.
  Bytes long_fmt = fmt_body(1, 1, 8000, 16), short_fmt = long_fmt;
  // Cutting at 14 removes just the bits-per-sample field, the last one of the PCM header.
  // short_fmt was copied before long_fmt grows, so the two changes do not mix.
  short_fmt.resize(14);
  long_fmt.resize(50, 0);
  Bytes data_first = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  chunk(data_first, "data", pcm16({1, 2, 3}));
  chunk(data_first, "fmt ", fmt_body(1, 1, 8000, 16));
  Bytes not_wave = wav(fmt_body(1, 1, 8000, 16), pcm16({1, 2, 3}));
  std::copy_n("AVI ", 4, not_wave.begin() + 8);
  Bytes fmt_past_end = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  // The header claims 1000 bytes, but the file ends after the 16 that are there.
  chunk(fmt_past_end, "fmt ", fmt_body(1, 1, 8000, 16), 1000);
  auto wav_with_fmt_size = [](const Bytes& fmt, std::uint32_t claimed) {
    Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    chunk(b, "fmt ", fmt, claimed);
    chunk(b, "data", Bytes(64, 0xFF));
    return b;
  };
  Bytes list_past_end = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  // Intact "fmt " and "data" chunks follow, so the case shows that the reader goes by the claimed
  // size and does not search for the next id.
  chunk(list_past_end, "LIST", Bytes(20, 'l'), 5000);
  chunk(list_past_end, "fmt ", fmt_body(7, 1, 8000, 8));
  chunk(list_past_end, "data", Bytes(10, 0xFF));
  // The format is readable here and the lie comes after it, so the outcome depends on how far each
  // function reads. The check stops at the format of a PCM file and never meets the LIST chunk,
  // while for a µ-law file it goes on to the data and does. For the conversion it is the other way
  // round.
  auto list_after_fmt_past_end = [](const Bytes& fmt) {
    Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    chunk(b, "fmt ", fmt);
    chunk(b, "LIST", Bytes(20, 'l'), 0x7FFFFFF0);
    chunk(b, "data", Bytes(10, 0xFF));
    return b;
  };
  Bytes no_data = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  chunk(no_data, "fmt ", fmt_body(7, 1, 8000, 8));
  Bytes odd_chunks = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  chunk(odd_chunks, "LIST", Bytes(7, 'x'));
  odd_chunks.push_back(0);
  chunk(odd_chunks, "fmt ", fmt_body(7, 1, 8000, 8));
  chunk(odd_chunks, "note", Bytes(3, 'y'));
  odd_chunks.push_back(0);
  chunk(odd_chunks, "data", Bytes(9, 0xFF));  // odd data at the end: no pad byte
  Bytes odd_pcm = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  chunk(odd_pcm, "fmt ", fmt_body(1, 1, 8000, 8));
  chunk(odd_pcm, "note", Bytes(5, 'y'));
  odd_pcm.push_back(0);
  chunk(odd_pcm, "data", Bytes(9, 128));

  // The conversion returns false both when it refuses a file and when a µ-law file needs no
  // conversion; convert_error tells the two apart. So a µ-law file of the right rate, channels and
  // bits has converts false and an empty convert_error, even where check_error complains about its
  // data. A PCM file with a readable format gets the same check error in each row, and only the
  // conversion judges its details.
  struct Case {
    const char* name;
    Bytes file;
    const char* check_error;  // "" when AA_CheckWav accepts it
    bool converts;
    const char* convert_error;  // "" when the conversion reports nothing
  } cases[] = {
      {"ulaw 8k mono", ulaw8k, "", false, ""},
      {"ulaw 16k", wav(fmt_body(7, 1, 16000, 8), Bytes(10, 0xFF)),
       "unable to use samples rate 16000 Hz", false, "unable to use samples rate 16000 Hz"},
      {"ulaw stereo", wav(fmt_body(7, 2, 8000, 8), Bytes(10, 0xFF)), "unable to use stereo wav-files",
       false, "unable to use stereo wav-files"},
      {"ulaw 16 bit", wav(fmt_body(7, 1, 8000, 16), Bytes(10, 0xFF)),
       "unable to use 16 bits per sample", false, "unable to use 16 bits per sample"},
      {"pcm 16 bit", wav(fmt_body(1, 1, 8000, 16), pcm16({1, 2, 3})),
       "unable to use wav-files other than in \xC2\xB5-law format", true, ""},
      {"pcm 8 bit 11025", wav(fmt_body(1, 2, 11025, 8), Bytes(200, 128)),
       "unable to use wav-files other than in \xC2\xB5-law format", true, ""},
      {"pcm 24 bit", wav(fmt_body(1, 1, 8000, 24), Bytes(30, 1)),
       "unable to use wav-files other than in \xC2\xB5-law format", false, "unable to convert 24 bits per sample"},
      {"pcm 4000 Hz", wav(fmt_body(1, 1, 4000, 16), pcm16({1, 2})),
       "unable to use wav-files other than in \xC2\xB5-law format", false, "unable to convert samples rate 4000 Hz"},
      {"a-law", wav(fmt_body(6, 1, 8000, 8), Bytes(10, 0xD5)),
       "unable to use wav-files other than in \xC2\xB5-law format", false, "unable to convert wav-files of format 6"},
      // Odd chunks are followed by a pad byte.
      {"ulaw with odd chunks", odd_chunks, "", false, ""},
      {"pcm with odd chunks", odd_pcm, "unable to use wav-files other than in \xC2\xB5-law format", true, ""},
      // The extensible header holding PCM or µ-law.
      {"extensible pcm", wav(extensible(1, 2, 22050, 16), pcm16(std::vector<int>(400, 1000))),
       "unable to use wav-files other than in \xC2\xB5-law format", true, ""},
      {"extensible ulaw", wav(extensible(7, 1, 8000, 8), Bytes(11, 0xFF)), "", false, ""},
      {"extensible float", wav(extensible(3, 1, 8000, 32), Bytes(16, 0)),
       "unable to use wav-files other than in \xC2\xB5-law format", false, "unable to convert wav-files of format 3"},
      {"not RIFF", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'},
       "wav-file RIFF header corrupted", false, "wav-file RIFF header corrupted"},
      {"chunk of 1025 before fmt", big_chunk, "", false, ""},
      {"LIST of 70001 before data", huge_list, "unable to use wav-files other than in \xC2\xB5-law format", true, ""},
      {"chunk of 0", zero_chunk, "", false, ""},
      {"long fmt", wav(long_fmt, pcm16({1, 2, 3})), "unable to use wav-files other than in \xC2\xB5-law format", true, ""},
      {"fmt of 14", wav(short_fmt, pcm16({1})),
       "wav-file header is corrupted", false, "wav-file header is corrupted"},
      {"fmt of 8", wav(Bytes(8, 1), pcm16({1})), "wav-file header is corrupted", false, "wav-file header is corrupted"},
      {"data before fmt", data_first, "wav-file header is corrupted", false, "wav-file header is corrupted"},
      {"form type not WAVE", not_wave, "wav-file RIFF header corrupted", false, "wav-file RIFF header corrupted"},
      {"empty file", Bytes{}, "fread cannot read 8 bytes", false, "fread cannot read 8 bytes"},
      // A header chunk that claims more than the file holds is refused by its size.
      {"fmt beyond the file", fmt_past_end, "chunk size 1000 too long", false, "chunk size 1000 too long"},
      {"pcm fmt of 0x7FFFFFF0", wav_with_fmt_size(fmt_body(1, 1, 8000, 16), 0x7FFFFFF0),
       "chunk size 2147483632 too long", false, "chunk size 2147483632 too long"},
      {"ulaw fmt of 0x7FFFFFF0", wav_with_fmt_size(fmt_body(7, 1, 8000, 8), 0x7FFFFFF0),
       "chunk size 2147483632 too long", false, "chunk size 2147483632 too long"},
      {"LIST before fmt beyond the file", list_past_end, "chunk size 5000 too long", false, "chunk size 5000 too long"},
      {"ulaw LIST after fmt beyond the file", list_after_fmt_past_end(fmt_body(7, 1, 8000, 8)),
       "chunk size 2147483632 too long", false, ""},
      {"pcm LIST after fmt beyond the file", list_after_fmt_past_end(fmt_body(1, 1, 8000, 16)),
       "unable to use wav-files other than in \xC2\xB5-law format", false, "chunk size 2147483632 too long"},
      {"ulaw without data", no_data, "fread cannot read 8 bytes", false, ""},
      // Nothing to play: refused with a reason, and nothing written.
      {"ulaw empty data", wav(fmt_body(7, 1, 8000, 8), {}), "wav-file has no samples", false, ""},
      {"pcm empty data", wav(fmt_body(1, 1, 8000, 16), {}), "unable to use wav-files other than in \xC2\xB5-law format",
       false, "wav-file has no samples"},
      {"pcm half a sample", wav(fmt_body(1, 2, 8000, 16), Bytes(3, 1)),
       "unable to use wav-files other than in \xC2\xB5-law format", false, "wav-file has no samples"},
      // A data chunk longer than the file (a cut file, a recorder that never wrote the size):
      // the check refuses it, the conversion takes it as far as the file goes.
      {"ulaw data beyond the file", wav(fmt_body(7, 1, 8000, 8), Bytes(10, 0xFF), 0x7FFFFFF0), kWavDataCut, false, ""},
      {"ulaw data one byte beyond the file", wav(fmt_body(7, 1, 8000, 8), Bytes(10, 0xFF), 11), kWavDataCut, false, ""},
      {"ulaw data all beyond the file", wav(fmt_body(7, 1, 8000, 8), {}, 0xFFFFFFFF), kWavDataCut, false, ""},
      {"pcm data beyond the file", wav(fmt_body(1, 1, 8000, 16), pcm16({5, 6}), 0xFFFFFFFF),
       "unable to use wav-files other than in \xC2\xB5-law format", true, ""},
      {"pcm zero channels", wav(fmt_body(1, 0, 8000, 16), pcm16({5, 6})),
       "unable to use wav-files other than in \xC2\xB5-law format", false, "unable to convert wav-files with 0 channels"},
      {"ulaw zero channels", wav(fmt_body(7, 0, 8000, 8), Bytes(4, 0xFF)),
       "unable to use stereo wav-files", false, "unable to use stereo wav-files"},
      {"ulaw huge rate", wav(fmt_body(7, 1, 0xFFFFFFFF, 8), Bytes(4, 0xFF)),
       "unable to use samples rate 4294967295 Hz", false, "unable to use samples rate 4294967295 Hz"},
      {"pcm huge rate", wav(fmt_body(1, 1, 0xFFFFFFFF, 16), pcm16({5, 6, 7})),
       "unable to use wav-files other than in \xC2\xB5-law format", false, "unable to convert samples rate 4294967295 Hz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string p = write("in.wav", c.file);
    EXPECT_EQ(check(p), c.check_error);
    // The output of the case before must go, or the exists() test below would see an old file.
    // Removing a file that is not there is no error.
    fs::remove(out());
    g_reports.clear();
    EXPECT_EQ(AA_ConvertWavFileIfNecessary(p.c_str(), out().c_str()), c.converts);
    EXPECT_EQ(g_reports.empty() ? std::string() : g_reports.front(), c.convert_error);
    // Together with the comparison above, this means a refusal is reported once and not again by
    // each caller on the way out.
    EXPECT_LE(g_reports.size(), 1u);
    if (c.converts) {
      // What the conversion writes has to satisfy the check that refused its source.
      EXPECT_EQ(check(out()), "");
    } else {
      // This holds for refused files and also for µ-law files that need no conversion: those are
      // not copied to the output path.
      EXPECT_FALSE(fs::exists(out()));
    }
  }
}

TEST_F(Wav, MissingFileIsReported) {
  EXPECT_EQ(check((dir_ / "none.wav").string()), "can not open file " + (dir_ / "none.wav").string());
  g_reports.clear();
  EXPECT_FALSE(AA_ConvertWavFileIfNecessary((dir_ / "none.wav").c_str(), out().c_str()));
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_FALSE(AA_ConvertWavFileIfNecessary(nullptr, nullptr));
}

// One byte per sample across block boundaries, and the header's three counts.
TEST_F(Wav, Mono8kOneBytePerSample) {
  std::vector<int> s;
  // A ramp over the whole 16-bit range: it starts at -32768, reaches 32759 at i = 1771 and wraps
  // to -32740 at i = 1772. Neighbouring samples differ, so a sample lost or doubled at a block
  // boundary shifts all that follow and is noticed.
  for (int i = 0; i < 5000; ++i) s.push_back((i * 37) % 65536 - 32768);
  std::string p = write("in.wav", wav(fmt_body(1, 1, 8000, 16), pcm16(s)));
  ASSERT_TRUE(AA_ConvertWavFileIfNecessary(p.c_str(), out().c_str()));
  Bytes o = read(out());
  // The header takes 58 bytes: 12 for RIFF and WAVE, 8 + 18 for "fmt ", 8 + 4 for "fact" and 8 for
  // the head of "data". The RIFF size leaves out its own first 8 bytes, hence 50 + 5000. The
  // sample count stands at 46 in "fact" and the byte count at 54, equal because a µ-law sample is
  // one byte.
  ASSERT_EQ(o.size(), 58u + 5000u);
  EXPECT_EQ(get32(o, 4), 50u + 5000u);
  EXPECT_EQ(get32(o, 46), 5000u);
  EXPECT_EQ(get32(o, 54), 5000u);
  EXPECT_EQ(std::string(o.begin(), o.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(o.begin() + 8, o.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(get32(o, 16), 18u);
  EXPECT_EQ(o[20], 7);
  EXPECT_EQ(get32(o, 24), 8000u);
  EXPECT_EQ(std::string(o.begin() + 38, o.begin() + 42), "fact");
  EXPECT_EQ(std::string(o.begin() + 50, o.begin() + 54), "data");
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(o[58 + i], LinearToUlaw(std::int16_t(s[i]))) << i;
}

// The channels are mixed: a file with sound on the right only is not silent, and each sample at
// 8000 Hz is the mean of its two channels.
TEST_F(Wav, StereoChannelsAreMixed) {
  Bytes d;
  std::vector<int> right;
  for (int i = 0; i < 3000; ++i) {
    // The input is already at 8000 Hz, so each output byte can be compared exactly. At i = 4 the
    // sine is at its peak: left 0 and right 12000 must give the code of 6000. Negative odd values
    // are halved toward zero, so -3 gives -1.
    right.push_back(int(std::lround(12000 * std::sin(2 * M_PI * 500.0 * i / 8000))));
    put16(d, 0);                                 // left
    put16(d, unsigned(right.back()) & 0xFFFF);  // right
  }
  std::string p = write("in.wav", wav(fmt_body(1, 2, 8000, 16), d));
  ASSERT_TRUE(AA_ConvertWavFileIfNecessary(p.c_str(), out().c_str()));
  Bytes o = read(out());
  ASSERT_EQ(o.size(), 58u + 3000u);
  for (int k = 0; k < 3000; ++k) ASSERT_EQ(o[58 + k], LinearToUlaw(std::int16_t(right[k] / 2))) << k;
  // 8-bit stereo: the mean of the two channels' offsets.
  p = write("in.wav", wav(fmt_body(1, 2, 8000, 8), Bytes{128, 255, 0, 128, 255, 255}));
  ASSERT_TRUE(AA_ConvertWavFileIfNecessary(p.c_str(), out().c_str()));
  o = read(out());
  ASSERT_EQ(o.size(), 58u + 3u);
  // 8-bit samples are unsigned with 128 as zero and are scaled by 256. The frame (128, 255) has
  // offsets 0 and 127, so its mean is 127 * 256 / 2 = 16256; (0, 128) gives -16384 and (255, 255)
  // gives 32512.
  EXPECT_EQ(o[58], LinearToUlaw(127 * 256 / 2));
  EXPECT_EQ(o[59], LinearToUlaw(-128 * 256 / 2));
  EXPECT_EQ(o[60], LinearToUlaw(127 * 256));
}

namespace {
// Leaves out skip samples at both ends, where a filter has only part of its input. With 8000
// samples and a skip of 200, the 7600 from 200 to 7799 count. Adding skip to i avoids an unsigned
// subtraction that would wrap for a short vector; if nothing remains the result is 0.
double rms(const std::vector<std::int16_t>& v, std::size_t skip) {
  double sum = 0;
  std::size_t n = 0;
  for (std::size_t i = skip; i + skip < v.size(); ++i, ++n) sum += double(v[i]) * v[i];
  return n ? std::sqrt(sum / double(n)) : 0;
}
// The default level is about half of full scale, which leaves room for a filter that overshoots.
std::vector<std::int16_t> tone(double hz, std::uint32_t rate, double seconds, double level = 16000) {
  std::vector<std::int16_t> v;
  for (int i = 0; i < int(rate * seconds); ++i) v.push_back(std::int16_t(std::lround(level * std::sin(2 * M_PI * hz * i / rate))));
  return v;
}
// Feeds the input in blocks of chunk samples, the last one shorter, and gathers all output in one
// vector. chunk must not be 0, or the loop would never advance. Finish() comes after the last
// Push(), since only then is the end of the input known.
std::vector<std::int16_t> resample(const std::vector<std::int16_t>& in, std::uint32_t rate, std::size_t chunk) {
  WavResampler r(rate);
  std::vector<std::int16_t> out;
  for (std::size_t at = 0; at < in.size(); at += chunk)
    r.Push(in.data() + at, std::min(chunk, in.size() - at), out);
  r.Finish(out);
  return out;
}
}  // namespace

// The low-pass keeps the voice band and removes what would fold back: per rate, a 1 kHz tone
// keeps its level (within 0.5 dB), a tone above 4 kHz is at least 40 dB down, and the output
// has rate / 8000 fewer samples whatever the block size.
TEST(WavResample, PassAndStopBands) {
  // Each stop tone lies above 4000 Hz, half the output rate, but below half its own input rate, so
  // the input can hold it. Without the filter, 5000 Hz would come back as 3000 Hz and 6000 Hz as
  // 2000 Hz, in the middle of the voice band.
  struct Case {
    std::uint32_t rate;
    double stop_hz;
  } cases[] = {{11025, 5000}, {16000, 5000}, {22050, 6000}, {44100, 6000}, {48000, 6000}, {48000, 20000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    const auto pass_in = tone(1000, c.rate, 1.0), stop_in = tone(c.stop_hz, c.rate, 1.0);
    // The different block sizes are deliberate: both inputs have the same length, so both outputs
    // must too.
    const auto pass = resample(pass_in, c.rate, 4096), stop = resample(stop_in, c.rate, 333);
    EXPECT_NEAR(double(pass.size()), 8000.0, 1.0);
    EXPECT_EQ(pass.size(), stop.size());
    EXPECT_NEAR(20 * std::log10(rms(pass, 200) / rms(pass_in, 200)), 0.0, 0.5);
    // 40 dB down is a hundredth: a tone with an rms of about 11314 may leave at most about 113.
    // The 1e-9 keeps the logarithm finite if the output is all zeros.
    EXPECT_LT(20 * std::log10(std::max(rms(stop, 200), 1e-9) / rms(stop_in, 200)), -40.0);
  }
  // 8000 Hz passes unchanged.
  const auto same = tone(440, 8000, 0.1);
  // 800 samples in blocks of 7 leave a last block of 2, and the result must match sample for
  // sample.
  EXPECT_EQ(resample(same, 8000, 7), same);
}

TEST_F(Wav, EightBitSamplesAndExtraChunks) {
  Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  chunk(b, "fmt ", fmt_body(1, 1, 8000, 8));
  chunk(b, "LIST", Bytes(20, 'x'));
  chunk(b, "data", Bytes{128, 255, 0});
  chunk(b, "LIST", Bytes(20, 'y'));
  std::string p = write("in.wav", b);
  ASSERT_TRUE(AA_ConvertWavFileIfNecessary(p.c_str(), out().c_str()));
  Bytes o = read(out());
  // 58 + 3: the bytes of the LIST chunk after the data are not taken for samples, and the odd data
  // gets no pad byte in the output.
  ASSERT_EQ(o.size(), 61u);
  EXPECT_EQ(o[58], 0xFF);  // silence
  EXPECT_EQ(o[59], 0x80);  // large positive
  EXPECT_EQ(o[60], 0x00);  // large negative
}

// A data chunk cut short by the end of the file: only the whole samples that are there are converted.
TEST_F(Wav, TruncatedDataStopsAtEndOfFile) {
  Bytes f = wav(fmt_body(1, 1, 8000, 16), pcm16({100, 200, 300, 400}));
  // Five of the eight data bytes remain, while the header still claims 8. The counts in the output
  // must therefore come from the samples converted, 2, and not from the 4 promised.
  f.erase(f.end() - 3, f.end());  // half of the third sample and the fourth are gone
  std::string p = write("in.wav", f);
  ASSERT_TRUE(AA_ConvertWavFileIfNecessary(p.c_str(), out().c_str()));
  EXPECT_TRUE(g_reports.empty());
  Bytes o = read(out());
  ASSERT_EQ(o.size(), 58u + 2u);
  EXPECT_EQ(get32(o, 46), 2u);
  EXPECT_EQ(get32(o, 54), 2u);
  EXPECT_EQ(o[58], LinearToUlaw(100));
  EXPECT_EQ(o[59], LinearToUlaw(200));
}

namespace {

// Returns what the command prints on standard output, without trailing newlines and spaces. The
// exit status is not returned, so callers append "echo $?" and compare with "0"; with 2>&1 in
// front, that also fails on any warning. If the shell cannot be started the result is empty.
std::string run(const std::string& cmd) {
  std::string text;
  if (FILE* f = ::popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, f)) text += buf;
    ::pclose(f);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Undoes the complement, then rebuilds the magnitude from 4 mantissa bits and a 3-bit shift. For
// 0xCE the complement is 0x31: (1 << 3) + 132 = 140, shifted by 3 is 1120, less 132 is 988, the
// nearest code to 1000. After the complement a set top bit means negative.
double ulaw_to_linear(std::uint8_t u) {
  u = std::uint8_t(~u);
  int t = ((u & 0x0F) << 3) + 0x84;
  t <<= (u & 0x70) >> 4;
  return (u & 0x80) ? 0x84 - t : t - 0x84;
}

std::vector<double> samples_of(const Bytes& file) {
  // The data chunk of a µ-law file.
  std::size_t at = 12;
  while (at + 8 <= file.size()) {
    std::uint32_t size = get32(file, at + 4);
    if (std::string(file.begin() + long(at), file.begin() + long(at) + 4) == "data") {
      std::vector<double> v;
      // Stops at the claimed size or at the end of the file, whichever comes first, so a cut file
      // gives the samples that are there.
      for (std::size_t i = at + 8; i < at + 8 + size && i < file.size(); ++i)
        v.push_back(ulaw_to_linear(file[i]));
      return v;
    }
    // An odd chunk is followed by a pad byte: a size of 7 moves on by 16, not 15. If no data chunk
    // is found the result is empty.
    at += 8 + size + (size & 1);
  }
  return {};
}

// The highest normalised correlation over shifts of up to 4 samples, because two converters may
// delay the signal differently. The means are subtracted and the result is divided by both
// strengths, so neither a constant offset nor a different volume shows up here; level needs a test
// of its own.
double best_correlation(const std::vector<double>& a, const std::vector<double>& b) {
  double best = -1;
  for (int lag = -4; lag <= 4; ++lag) {
    double sab = 0, saa = 0, sbb = 0, ma = 0, mb = 0;
    std::size_t n = 0;
    for (std::size_t i = 400; i + 400 < a.size(); ++i) {
      long j = long(i) + lag;
      // The second pass must skip exactly the same pairs, or the means would belong to other
      // samples than the sums.
      if (j < 0 || std::size_t(j) >= b.size()) continue;
      ma += a[i];
      mb += b[std::size_t(j)];
      ++n;
    }
    ma /= double(n);
    mb /= double(n);
    for (std::size_t i = 400; i + 400 < a.size(); ++i) {
      long j = long(i) + lag;
      if (j < 0 || std::size_t(j) >= b.size()) continue;
      double x = a[i] - ma, y = b[std::size_t(j)] - mb;
      sab += x * y;
      saa += x * x;
      sbb += y * y;
    }
    // With 800 samples or fewer in a, no pair is left and the quotient is NaN. std::max then keeps
    // its first argument, so -1 is returned and the callers' comparison with 0.99 fails.
    best = std::max(best, sab / std::sqrt(saa * sbb));
  }
  return best;
}

}  // namespace

TEST_F(Wav, SoxAcceptsOurFileAndAgreesOnASine) {
  if (run("command -v soxi").empty()) GTEST_SKIP() << "sox is not installed";
  Bytes d;
  for (int i = 0; i < 44100 * 2; ++i) {
    int v = int(std::lround(16000 * std::sin(2 * M_PI * 1000.0 * i / 44100.0)));
    // Both channels carry the same value, so mixing them leaves the sine as it was and only the
    // change of rate is compared.
    put16(d, unsigned(v) & 0xFFFF);
    put16(d, unsigned(v) & 0xFFFF);
  }
  std::string in = write("sine.wav", wav(fmt_body(1, 2, 44100, 16), d));
  ASSERT_TRUE(AA_ConvertWavFileIfNecessary(in.c_str(), out().c_str()));
  EXPECT_TRUE(g_reports.empty());
  EXPECT_EQ(check(out()), "");

  EXPECT_EQ(run("soxi -r '" + out() + "'"), "8000");
  EXPECT_EQ(run("soxi -c '" + out() + "'"), "1");
  EXPECT_EQ(run("soxi -e '" + out() + "'"), "u-law");
  EXPECT_EQ(run("soxi -b '" + out() + "'"), "8");

  std::string theirs = (dir_ / "sox.wav").string();
  ASSERT_EQ(run("sox '" + in + "' -r 8000 -c 1 -e u-law '" + theirs + "' 2>&1; echo $?"), "0");
  std::vector<double> a = samples_of(read(out())), b = samples_of(read(theirs));
  // Two seconds should give about 16000 samples. The bound makes sure that best_correlation() has
  // plenty left after dropping 400 at each end.
  ASSERT_GT(a.size(), 15000u);
  ASSERT_GT(b.size(), 15000u);
  EXPECT_NEAR(double(a.size()), double(b.size()), 8.0);
  EXPECT_GE(best_correlation(a, b), 0.99);
}

// A file cut short after sox wrote it: sox reads the PCM one as far as it goes and so does the
// conversion; a cut µ-law file is refused by the check (the system would play past its end),
// while the whole one passes.
TEST_F(Wav, SoxMadeFilesCutShort) {
  if (run("command -v sox").empty()) GTEST_SKIP() << "sox is not installed";
  const std::string ulaw = (dir_ / "ulaw.wav").string(), pcm = (dir_ / "pcm.wav").string(),
                    theirs = (dir_ / "sox.wav").string();
  ASSERT_EQ(run("sox -n -r 8000 -c 1 -e u-law -b 8 '" + ulaw + "' synth 0.25 sine 440 2>&1; echo $?"), "0");
  ASSERT_EQ(run("sox -n -r 8000 -c 1 -e signed-integer -b 16 '" + pcm + "' synth 0.25 sine 440 2>&1; echo $?"), "0");
  EXPECT_EQ(check(ulaw), "");
  Bytes u = read(ulaw), p = read(pcm);
  // 0.25 s at 8000 Hz is 2000 samples, 2000 bytes of µ-law or 4000 of PCM. The bounds guarantee
  // that the cuts below neither wrap the unsigned sizes nor reach into the headers.
  ASSERT_GT(u.size(), 1058u);
  ASSERT_GT(p.size(), 2058u);
  u.resize(u.size() - 1000);
  p.resize(p.size() - 2000);
  const std::string cut_ulaw = write("cut_ulaw.wav", u), cut_pcm = write("cut_pcm.wav", p);
  EXPECT_EQ(check(cut_ulaw), kWavDataCut);
  EXPECT_EQ(g_reports.size(), 1u);
  g_reports.clear();
  // The format is already the wanted one, so there is nothing to convert and nothing to report;
  // only the check looks at the length of µ-law data.
  EXPECT_FALSE(AA_ConvertWavFileIfNecessary(cut_ulaw.c_str(), out().c_str()));
  EXPECT_TRUE(g_reports.empty());

  // Standard error is dropped here instead of merged, so whatever sox says about the short file
  // does not disturb the comparison of its exit status.
  ASSERT_EQ(run("sox '" + cut_pcm + "' -e u-law '" + theirs + "' 2>/dev/null; echo $?"), "0");
  ASSERT_TRUE(AA_ConvertWavFileIfNecessary(cut_pcm.c_str(), out().c_str()));
  EXPECT_TRUE(g_reports.empty());
  EXPECT_EQ(check(out()), "");
  EXPECT_EQ(samples_of(read(out())).size(), samples_of(read(theirs)).size());
  // 44 is the PCM header: 12 + 24 + 8. Of 4000 data bytes 2000 remain, which makes 1000 samples.
  EXPECT_EQ(samples_of(read(out())).size(), (p.size() - 44) / 2);
}

// Files made by sox (rates, 8 bits, stereo, an odd chunk with its pad byte, the extensible
// header) convert as sox converts them; a 6 kHz tone at 48 kHz comes out at least 40 dB down.
TEST_F(Wav, SoxMadeFilesAgreeWithSox) {
  if (run("command -v sox").empty()) GTEST_SKIP() << "sox is not installed";
  // One generator by default: both channels of a stereo file carry it.
  const std::string synth = " synth 2 sine 300-3600 vol 0.5";
  // own_synth replaces the common generator when it is not null. The last two members have
  // defaults, so most rows can leave them out.
  struct Case {
    const char* name;
    std::string make;   // sox options of the source file
    bool odd_chunk;     // an odd "note" chunk with its pad byte goes before the data
    bool extensible;    // the format header is rewritten as the extensible one
    const char* own_synth = nullptr;  // channels of their own (sox mixes them)
    std::uint32_t list_size = 0;      // a "LIST" chunk of this size before the data
  } cases[] = {
      {"11025 16 bit", "-r 11025 -b 16 -c 1", false, false}, {"22050 16 bit", "-r 22050 -b 16 -c 1", false, false},
      {"44100 stereo", "-r 44100 -b 16 -c 2", false, false}, {"48000 16 bit", "-r 48000 -b 16 -c 1", false, false},
      {"22050 8 bit", "-r 22050 -b 8 -e unsigned -c 1", false, false},
      {"11025 odd chunk", "-r 11025 -b 16 -c 1", true, false},
      {"48000 extensible stereo", "-r 48000 -b 16 -c 2", false, true},
      {"16000 extensible odd", "-r 16000 -b 16 -c 1", true, true},
      {"44100 right only", "-r 44100 -b 16 -c 2", false, false, " synth 2 sine 0 sine 300-3600 vol 0.5"},
      {"22050 two tones", "-r 22050 -b 16 -c 2", false, false, " synth 2 sine 300-3600 sine 440 vol 0.5"},
      {"16000 large LIST", "-r 16000 -b 16 -c 1", false, false, nullptr, 5001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string made = (dir_ / "made.wav").string(), in = (dir_ / "in.wav").string(),
                      theirs = (dir_ / "sox.wav").string();
    ASSERT_EQ(run("sox -n " + c.make + " '" + made + "'" + (c.own_synth ? c.own_synth : synth) + " 2>&1; echo $?"), "0");
    // Rebuild the file around sox's samples with the header and chunks of the case.
    Bytes f = read(made), fmt, data;
    for (std::size_t at = 12; at + 8 <= f.size();) {
      const std::uint32_t size = get32(f, at + 4);
      const std::string id(f.begin() + long(at), f.begin() + long(at) + 4);
      Bytes body(f.begin() + long(at) + 8, f.begin() + long(std::min<std::size_t>(at + 8 + size, f.size())));
      // Keeps only the 16 bytes of the PCM header, whatever sox wrote after them, so each case
      // decides for itself what the header looks like.
      if (id == "fmt ") fmt = Bytes(body.begin(), body.begin() + 16);
      if (id == "data") data = body;
      at += 8 + size + (size & 1);
    }
    ASSERT_FALSE(fmt.empty());
    ASSERT_FALSE(data.empty());
    if (c.extensible) {
      // Only the low bytes of the two 16-bit fields are read, which is enough for 1 or 2 channels
      // and 8 or 16 bits.
      const unsigned channels = fmt[2], bits = fmt[14];
      fmt = extensible(1, channels, get32(fmt, 4), bits);
    }
    Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    chunk(b, "fmt ", fmt);
    if (c.odd_chunk) {
      chunk(b, "note", Bytes(5, 'n'));
      b.push_back(0);
    }
    if (c.list_size) {
      chunk(b, "LIST", Bytes(c.list_size, 'i'));
      if (c.list_size & 1) b.push_back(0);
    }
    chunk(b, "data", data);
    // The RIFF size counts everything after its own first 8 bytes, so it can be filled in only
    // once all chunks are in place. It goes over the zeros at offset 4, low byte first.
    const std::uint32_t riff = std::uint32_t(b.size() - 8);
    for (int i = 0; i < 4; ++i) b[4 + i] = std::uint8_t(riff >> (8 * i));
    write("in.wav", b);
    // sox itself reads the rebuilt file.
    ASSERT_EQ(run("sox '" + in + "' -r 8000 -c 1 -e u-law '" + theirs + "' 2>&1; echo $?"), "0");
    fs::remove(out());
    g_reports.clear();
    ASSERT_TRUE(AA_ConvertWavFileIfNecessary(in.c_str(), out().c_str()));
    EXPECT_TRUE(g_reports.empty());
    EXPECT_EQ(check(out()), "");
    std::vector<double> a = samples_of(read(out())), bb = samples_of(read(theirs));
    EXPECT_NEAR(double(a.size()), double(bb.size()), 2.0);
    EXPECT_GE(best_correlation(a, bb), 0.99);
    // The same level as sox's mix (within 1 dB).
    auto power = [](const std::vector<double>& v) {
      double sum = 0;
      for (double x : v) sum += x * x;
      return sum / double(std::max<std::size_t>(v.size(), 1));
    };
    // The correlation above does not notice a wrong volume. A mix at half the amplitude has a
    // quarter of the power, about 6 dB less, and fails here. The factor is 10 and not 20 because
    // these are mean squares.
    EXPECT_NEAR(10 * std::log10(power(a) / power(bb)), 0.0, 1.0);
  }
  // Above the new Nyquist frequency nothing is left.
  const std::string tone_in = (dir_ / "tone.wav").string();
  ASSERT_EQ(run("sox -n -r 48000 -b 16 -c 1 '" + tone_in + "' synth 1 sine 6000 vol 0.5 2>&1; echo $?"), "0");
  ASSERT_TRUE(AA_ConvertWavFileIfNecessary(tone_in.c_str(), out().c_str()));
  std::vector<double> in_samples, ours = samples_of(read(out()));
  {
    Bytes f = read(tone_in);
    // Joins the two bytes and narrows to 16 bits to get the sign back: FF FF becomes 65535 and
    // then -1. The samples start at 44, after the plain PCM header.
    for (std::size_t i = 44; i + 1 < f.size(); i += 2) in_samples.push_back(double(std::int16_t(f[i] | f[i + 1] << 8)));
  }
  auto level = [](const std::vector<double>& v) {
    double sum = 0;
    for (std::size_t i = 400; i + 400 < v.size(); ++i) sum += v[i] * v[i];
    // The loop covers size - 800 samples, so v must hold more than 800; the assertion on ours
    // below comes before the first call.
    return std::sqrt(sum / double(v.size() - 800));
  };
  ASSERT_GT(ours.size(), 7000u);
  // At least 1.0 is assumed for the output, so complete silence does not lead to the logarithm of
  // 0. The input has an rms of about 11600, so this floor is some 81 dB down and cannot hide a
  // failure.
  EXPECT_LT(20 * std::log10(std::max(level(ours), 1.0) / level(in_samples)), -40.0);
}

TEST(WavFolders, NamesAndPaths) {
  EXPECT_EQ(WAV_FolderName(WAV_AA_USER), "AutoAttendant");
  EXPECT_EQ(WAV_FolderName(WAV_SYSTEM_COMMON), "System/Common");
  EXPECT_EQ(WAV_FolderName(WAV_DIRPOLLING), "dirpolling");
  EXPECT_EQ(WAV_LanguageCode(451), "fr-ca");
  EXPECT_EQ(WAV_LanguageCode(666), "en-pv");
  for (int none : {3, 999, 1000, -1}) EXPECT_EQ(WAV_LanguageCode(none), "") << none;
  // An unknown language leaves just the prefix with its slash, as its code is empty.
  EXPECT_EQ(WAV_LanguageFolder(3), "lang/");
  EXPECT_EQ(WAV_LanguageFolder(451), "lang/fr-ca");
  // The user folder does not depend on the language, while the system folder of the next line lies
  // under that of the language.
  EXPECT_EQ(WAV_ProjectFilePath(WAV_AA_USER, 451, "p", "f.wav"), "AutoAttendant/p/f.wav");
  EXPECT_EQ(WAV_ProjectFilePath(WAV_AA_SYS, 451, "p", "f.wav"),
            "lang/fr-ca/AutoAttendantSystem/p/f.wav");
  // This folder has no project path, and the answer is an empty string, not a path without a
  // folder.
  EXPECT_EQ(WAV_ProjectFilePath(WAV_VM, 451, "p", "f.wav"), "");
  EXPECT_EQ(WAV_SystemPromptPath(WAV_SYSTEM_VM, 480, "x.wav"), "lang/de-de/System/VoiceMail/x.wav");
  // For a folder that holds no system prompts the file name is dropped and only the language
  // folder remains.
  EXPECT_EQ(WAV_SystemPromptPath(WAV_HOLD, 480, "x.wav"), "lang/de-de/");
  EXPECT_EQ(WAV_FolderPath("Hold", ""), "Hold");
  EXPECT_EQ(WAV_FolderPath("Hold", "a"), "Hold/a");

  ESL_Object_Manager_Scope om;
  int asserts = 0;
  // The handler counts the assertion and answers ignore, so that the call below can return and its
  // result be tested. The counter arrives through the void pointer because a lambda passed as a
  // plain function cannot capture.
  velm::platform::set_assert_handler(
      [](const char*, void* n) {
        ++*static_cast<int*>(n);
        return velm::platform::Assert_Answer::ignore;
      },
      &asserts);
  EXPECT_EQ(WAV_FolderName(16), "");
  // The handler holds the address of the local counter, so it has to be taken out before the test
  // returns.
  velm::platform::set_assert_handler(nullptr, nullptr);
  EXPECT_EQ(asserts, 1);
}
