// Local WAV files: reading the system's µ-law prompts and converting PCM files to them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#pragma pack(push, 1)
struct WavFormatInfo {
  std::uint32_t chunk_id;
  std::uint32_t chunk_size;
  std::uint16_t format_tag;
  std::uint16_t channels;
  std::uint32_t sample_rate;
  std::uint32_t byte_rate;
  std::uint16_t block_align;
  std::uint16_t bits_per_sample;
};
#pragma pack(pop)
static_assert(sizeof(WavFormatInfo) == 24);

constexpr std::uint32_t FourCC(const char (&s)[5]) {
  return std::uint32_t(std::uint8_t(s[0])) | std::uint32_t(std::uint8_t(s[1])) << 8 |
         std::uint32_t(std::uint8_t(s[2])) << 16 | std::uint32_t(std::uint8_t(s[3])) << 24;
}

// The report of a file whose data chunk holds no whole sample.
inline constexpr const char* kWavNoSamples = "wav-file has no samples";
// The check's report of a data chunk that claims more bytes than the file holds.
inline constexpr const char* kWavDataCut = "wav-file data chunk runs past the end of the file";

// An open WAV file; every failure raises ESL_Exception, the file is closed on destruction.
class WavFile {
 public:
  explicit WavFile(const char* path);  // opens and reads up to the end of the "fmt " chunk
  ~WavFile();
  WavFile(const WavFile&) = delete;
  WavFile& operator=(const WavFile&) = delete;

  const WavFormatInfo& format() const { return format_; }
  // Checks the system's format, then positions at the data chunk, which must not be empty and
  // must be whole: the system plays the file as its header describes it.
  void SeekData();
  // Positions at the data chunk without checking the format.
  void FindData();
  // Reads at most count bytes of the data chunk; 0 at its end (or the file's).
  std::size_t Read(void* buffer, std::size_t count);
  std::uint32_t data_size() const { return data_size_; }
  // Bytes of the data chunk still to read, as far as the file holds them.
  std::uint32_t data_left() const { return data_left_; }

 private:
  void read_exact(void* buffer, std::size_t count);
  // Skips count bytes of a chunk of chunk_size bytes and its pad byte.
  void skip(std::uint32_t count, std::uint32_t chunk_size);
  void skip(std::uint32_t size) { skip(size, size); }
  // Refuses a header chunk that claims more bytes than the rest of the file.
  void check_header_chunk(std::uint32_t size);

  std::FILE* file_ = nullptr;
  std::uint64_t file_size_ = 0;
  std::uint32_t data_size_ = 0;
  std::uint32_t data_left_ = 0;
  WavFormatInfo format_{};
};

// G.711 µ-law byte of a 16-bit linear sample.
std::uint8_t LinearToUlaw(std::int16_t sample);
// Whether a file of this format is converted to the system's format.
bool WavNeedsConversion(const WavFormatInfo& f);
// Why a file of this format is neither converted nor already in the system's format; empty when
// it is one of the two.
std::string WavConversionRefusal(const WavFormatInfo& f);
// The highest source rate converted.
inline constexpr std::uint32_t kWavMaxSourceRate = 192000;

// Resamples one channel to 8000 Hz: a Kaiser-windowed sinc low-pass (cut off below 4 kHz) evaluated
// at every output instant, so that nothing above the new Nyquist frequency folds back. Output k is
// the filtered input at instant k * rate / 8000; 8000 Hz input passes unchanged.
class WavResampler {
 public:
  explicit WavResampler(std::uint32_t rate);
  // Takes the next input samples; appends every output whose window is complete.
  void Push(const std::int16_t* in, std::size_t n, std::vector<std::int16_t>& out);
  // Appends the remaining outputs, the input taken as silent past its end.
  void Finish(std::vector<std::int16_t>& out);

 private:
  double Output(double at) const;
  void Emit(std::vector<std::int16_t>& out, bool final);

  double step_;
  int half_ = 0;                // half of the window, in input samples
  static constexpr int kPhases = 256;
  std::vector<float> kernel_;   // the window's right half, kPhases points per input sample
  std::vector<float> buffer_;   // input from absolute index base_
  std::int64_t base_ = 0;
  std::int64_t received_ = 0;
  std::int64_t next_ = 0;       // index of the next output
};
