// AA_CheckWav and AA_ConvertWavFileIfNecessary: local files, no connection.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "esl/ESL_Debug.h"
#include "esl/ESL_Singleton.h"
#include "uilib/ExceptionDll.h"
#include "uilib/VelmUILibA.h"
#include "uilib/wav/WavFile.h"

namespace {

// Checks a wav file, or converts one to 8000 Hz mono µ-law, and hands failures to the host as
// messages. Both exports wrap their work in a catch-all that ends in report or report_unknown.
// Conversion runs as a stream: WavFile delivers blocks, the channels are averaged, WavResampler
// changes the rate, and LinearToUlaw codes each sample. The header goes out first with its sizes
// at zero, and these are filled in once the sample count is known.
class WavCheckerGroup : public ESL_Debug_Group {
 public:
  WavCheckerGroup() : ESL_Debug_Group("wav_checker") {}
};

ESL_Debug_Group* wav_log() { return ESL_Singleton<WavCheckerGroup>::instance(); }

void report(const char* text) {
  wav_log()->print(0, "Exception: %s\n", text);
  PassExceptionToHost(text, dxGeneric, nullptr);
}

void report_unknown() {
  wav_log()->print(0, "Exception: unknown\n");
  PassExceptionToHost("unknown error", dxGeneric, nullptr);
}

// Closes the output on each way out of convert, exceptions included.
struct WavFileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Lowest byte first, as RIFF requires, whatever the host's byte order: 8000 becomes 40 1F 00 00 in
// hex.
void put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

void write_all(std::FILE* f, const void* data, std::size_t n) {
  if (n && std::fwrite(data, 1, n, f) != n) throw ESL_Exception("fwrite error");
}

// Moves the write position, so it may be used only after the last sample is written.
void write_at(std::FILE* f, long offset, std::uint32_t v) {
  std::uint8_t b[4];
  put32(b, v);
  if (std::fseek(f, offset, SEEK_SET) != 0) throw ESL_Exception("fseek error");
  write_all(f, b, 4);
}

bool convert(const char* source, const char* target) {
  WavFile in(source);
  const WavFormatInfo fmt = in.format();
  if (!WavNeedsConversion(fmt)) {
    // A file already in the system's format needs nothing; any other is refused with its reason.
    const std::string why = WavConversionRefusal(fmt);
    if (!why.empty()) throw ESL_Exception("%s", why.c_str());
    return false;
  }
  in.FindData();
  // One sample for each channel: 4 bytes for 16-bit stereo. WavNeedsConversion has limited both
  // factors, so this is never 0.
  const std::size_t frame = std::size_t(fmt.channels) * (fmt.bits_per_sample / 8u);
  // Must come before fopen, which would empty an existing target even though there is nothing to
  // convert.
  if (in.data_left() < frame) throw ESL_Exception("%s", kWavNoSamples);

  if (!target) target = "";
  std::unique_ptr<std::FILE, WavFileCloser> out(std::fopen(target, "wb"));
  if (!out) throw ESL_Exception("can not open file %s", target);

  std::uint8_t header[58] = {};
  std::memcpy(header, "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 58 - 8 = 50, with no samples yet.
  put32(header + 4, 50);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  put32(header + 16, 18);
  header[20] = 7;
  header[22] = 1;
  put32(header + 24, 8000);
  put32(header + 28, 8000);
  header[32] = 1;
  header[34] = 8;
  std::memcpy(header + 38, "fact", 4);
  put32(header + 42, 4);
  std::memcpy(header + 50, "data", 4);
  write_all(out.get(), header, sizeof header);

  const unsigned bytes_per_sample = fmt.bits_per_sample / 8u;
  WavResampler resampler(fmt.sample_rate);
  std::uint8_t block[4096];
  std::vector<std::int16_t> mixed, resampled;
  std::vector<std::uint8_t> ulaw;
  std::uint32_t total = 0;
  std::size_t carried = 0;  // bytes of a frame split between two blocks
  auto emit = [&] {
    ulaw.resize(resampled.size());
    for (std::size_t i = 0; i < resampled.size(); ++i) ulaw[i] = LinearToUlaw(resampled[i]);
    write_all(out.get(), ulaw.data(), ulaw.size());
    total += std::uint32_t(ulaw.size());
    // Push appends, so samples left here would be written again with the next block.
    resampled.clear();
  };
  for (;;) {
    std::size_t n = in.Read(block + carried, sizeof block - carried);
    if (n == 0) break;
    n += carried;
    mixed.clear();
    std::size_t at = 0;
    for (; at + frame <= n; at += frame) {
      // The channels are mixed into one: their mean.
      int sum = 0;
      // 8-bit samples are unsigned around 128 and are scaled to 16 bits: 255 becomes 127 * 256 =
      // 32512.
      for (std::size_t c = at; c < at + frame; c += bytes_per_sample)
        sum += bytes_per_sample == 2 ? int(std::int16_t(std::uint16_t(block[c] | (block[c + 1] << 8))))
                                     : (int(block[c]) - 128) * 256;
      mixed.push_back(std::int16_t(sum / int(fmt.channels)));
    }
    // The bytes of an unfinished frame move to the front, and the next read continues behind them.
    // What is left over at the end of the data is dropped.
    carried = n - at;
    std::memmove(block, block + at, carried);
    resampler.Push(mixed.data(), mixed.size(), resampled);
    emit();
  }
  // Push holds back outputs whose filter window reaches past the input so far; without this call
  // the end of the sound would be lost.
  resampler.Finish(resampled);
  emit();
  if (total == 0) {
    // Nothing to keep: the target goes again.
    out.reset();
    std::remove(target);
    throw ESL_Exception("%s", kWavNoSamples);
  }
  // µ-law has one byte per sample, so the same total serves as sample count at 46 and data size at
  // 54.
  write_at(out.get(), 46, total);
  write_at(out.get(), 54, total);
  write_at(out.get(), 4, 50 + total);
  // Brings out buffered write errors while they can still be reported; the closer ignores the
  // result of fclose.
  if (std::fflush(out.get()) != 0) throw ESL_Exception("fwrite error");
  return true;
}

}  // namespace

VELM_EXTERN_C_API void AA_CheckWav(const char* path) {
  try {
    WavFile wav(path);
    wav.SeekData();
  } catch (const ESL_Exception& e) {
    report(e.what());
  } catch (...) {
    report_unknown();
  }
}

// True only if the target was written. False covers both a source that already fits and a failure,
// and only the failure is reported to the host.
VELM_EXTERN_C_API bool AA_ConvertWavFileIfNecessary(const char* source, const char* target) {
  try {
    return convert(source, target);
  } catch (const ESL_Exception& e) {
    report(e.what());
  } catch (...) {
    report_unknown();
  }
  return false;
}
