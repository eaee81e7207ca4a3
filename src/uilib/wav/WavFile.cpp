#include "uilib/wav/WavFile.h"

#include <sys/stat.h>

#include <cstring>

#include "esl/ESL_String.h"

namespace {

constexpr std::uint32_t kMaxChunk = 1024;

}  // namespace

WavFormatInfo MakeUlawFormat(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits) {
  WavFormatInfo f{};
  f.chunk_id = FourCC("fmt ");
  f.chunk_size = 16;
  f.format_tag = 7;
  f.sample_rate = rate;
  f.channels = channels;
  f.bits_per_sample = bits;
  f.byte_rate = std::uint32_t(channels) * rate * bits / 8;
  f.block_align = std::uint16_t(channels * bits / 8);
  return f;
}

WavFile::WavFile(const char* path) {
  if (!path) path = "";
  file_ = std::fopen(path, "rb");
  if (!file_) throw ESL_Exception("can not open file %s", path);
  struct stat st {};
  if (fstat(fileno(file_), &st) == 0) file_size_ = std::uint64_t(st.st_size);
  try {
    std::uint32_t head[2];
    read_exact(head, 8);
    if (head[0] != FourCC("RIFF")) throw ESL_Exception("wav-file RIFF header corrupted");
    std::uint32_t form;
    read_exact(&form, 4);
    std::uint8_t chunk[kMaxChunk];
    for (;;) {
      read_exact(head, 8);
      if (head[1] > kMaxChunk) throw ESL_Exception("chunk size %d too long", int(head[1]));
      std::memset(chunk, 0, sizeof chunk);
      read_exact(chunk, head[1]);
      if (head[0] == FourCC("fmt ")) break;
    }
    format_.chunk_id = head[0];
    format_.chunk_size = head[1];
    std::memcpy(&format_.format_tag, chunk, 16);
  } catch (...) {
    std::fclose(file_);
    throw;
  }
}

WavFile::~WavFile() { std::fclose(file_); }

void WavFile::read_exact(void* buffer, std::size_t count) {
  // A read of 0 bytes counts as a failed one.
  if (count == 0 || std::fread(buffer, 1, count, file_) != count)
    throw ESL_Exception("fread cannot read %d bytes", int(count));
}

void WavFile::SeekData() {
  if (format_.chunk_id != FourCC("fmt ")) throw ESL_Exception("wav-file header is corrupted");
  if (format_.format_tag != 7)
    throw ESL_Exception("unable to use wav-files other than in \xB5-law format");
  if (format_.sample_rate != 8000)
    throw ESL_Exception("unable to use samples rate %d Hz", int(format_.sample_rate));
  if (format_.channels != 1) throw ESL_Exception("unable to use stereo wav-files");
  if (format_.bits_per_sample != 8)
    throw ESL_Exception("unable to use %d bits per sample", int(format_.bits_per_sample));
  FindData();
}

void WavFile::FindData() {
  std::uint32_t head[2];
  std::uint8_t chunk[kMaxChunk];
  for (;;) {
    read_exact(head, 8);
    if (head[0] == FourCC("data")) break;
    if (head[1] > kMaxChunk) throw ESL_Exception("chunk size %d too long", int(head[1]));
    read_exact(chunk, head[1]);
  }
  // A data chunk that claims more than the file holds is a lying header.
  const long here = std::ftell(file_);
  if (here < 0 || std::uint64_t(here) + head[1] > file_size_)
    throw ESL_Exception("data chunk size %u beyond the end of the file", unsigned(head[1]));
  data_size_ = data_left_ = head[1];
}

std::size_t WavFile::Read(void* buffer, std::size_t count) {
  if (count > data_left_) count = data_left_;
  std::size_t got = count ? std::fread(buffer, 1, count, file_) : 0;
  data_left_ -= std::uint32_t(got);
  if (got < count) data_left_ = 0;  // the file ended early
  return got;
}

std::uint8_t LinearToUlaw(std::int16_t sample) {
  static const int seg_end[8] = {63, 127, 255, 511, 1023, 2047, 4095, 8191};
  int v = sample >> 2;
  int mask = 0xFF;
  if (v < 0) {
    v = -v;
    mask = 0x7F;
  }
  if (v > 8159) v = 8159;
  v += 33;
  int seg = 0;
  while (seg < 8 && v > seg_end[seg]) ++seg;
  if (seg >= 8) return std::uint8_t(0x7F ^ mask);
  return std::uint8_t(((seg << 4) | ((v >> (seg + 1)) & 0x0F)) ^ mask);
}

std::size_t ConvertBlock(const std::uint8_t* in, std::size_t n, unsigned channels,
                         unsigned bytes_per_sample, double step, double& counter, std::uint8_t* out,
                         std::size_t out_capacity) {
  const std::size_t frame = std::size_t(channels) * bytes_per_sample;
  if (frame == 0) return 0;
  std::size_t written = 0;
  for (std::size_t at = 0; at + frame <= n && written < out_capacity; at += frame) {
    counter -= 1.0;
    if (counter > 0) continue;
    counter += step;
    std::int16_t s;
    if (bytes_per_sample == 2)
      s = std::int16_t(std::uint16_t(in[at] | (in[at + 1] << 8)));
    else
      s = std::int16_t((int(in[at]) - 128) * 256);
    out[written++] = LinearToUlaw(s);
  }
  return written;
}

bool WavNeedsConversion(const WavFormatInfo& f) {
  return f.format_tag == 1 && (f.channels == 1 || f.channels == 2) &&
         (f.bits_per_sample == 8 || f.bits_per_sample == 16) && f.sample_rate >= 8000;
}
