#include "uilib/wav/WavFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <sys/types.h>

#include "esl/ESL_String.h"

namespace {

// The longest "fmt " chunk read: the extensible header; the rest of a longer one is skipped.
constexpr std::uint32_t kMaxFormat = 40;
constexpr std::uint32_t kMinFormat = 16;

// The tail of the extensible format's sub-format identifier; its first two bytes are the tag.
const std::uint8_t kWavSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                         0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr std::uint16_t kWavExtensible = 0xFFFE;

}  // namespace

WavFile::WavFile(const char* path) {
  if (!path) path = "";
  file_ = std::fopen(path, "rb");
  if (!file_) throw ESL_Exception("can not open file %s", path);
  struct stat st {};
  file_size_ = fstat(fileno(file_), &st) == 0 ? std::uint64_t(st.st_size) : UINT64_MAX;
  try {
    std::uint32_t head[2];
    read_exact(head, 8);
    if (head[0] != FourCC("RIFF")) throw ESL_Exception("wav-file RIFF header corrupted");
    std::uint32_t form;
    read_exact(&form, 4);
    if (form != FourCC("WAVE")) throw ESL_Exception("wav-file RIFF header corrupted");
    for (;;) {
      read_exact(head, 8);
      if (head[0] == FourCC("fmt ")) break;
      // The format must come before the samples.
      if (head[0] == FourCC("data")) throw ESL_Exception("wav-file header is corrupted");
      check_header_chunk(head[1]);
      skip(head[1]);
    }
    if (head[1] < kMinFormat) throw ESL_Exception("wav-file header is corrupted");
    check_header_chunk(head[1]);
    std::uint8_t chunk[kMaxFormat] = {};
    const std::uint32_t taken = std::min(head[1], kMaxFormat);
    read_exact(chunk, taken);
    skip(head[1] - taken, head[1]);
    format_.chunk_id = head[0];
    format_.chunk_size = head[1];
    std::memcpy(&format_.format_tag, chunk, 16);
    // The extensible header names its real format in the sub-format identifier.
    if (format_.format_tag == kWavExtensible && head[1] >= 40 &&
        std::memcmp(chunk + 26, kWavSubFormatTail, sizeof kWavSubFormatTail) == 0)
      format_.format_tag = std::uint16_t(chunk[24] | chunk[25] << 8);
  } catch (...) {
    std::fclose(file_);
    throw;
  }
}

WavFile::~WavFile() { std::fclose(file_); }

void WavFile::read_exact(void* buffer, std::size_t count) {
  if (std::fread(buffer, 1, count, file_) != count)
    throw ESL_Exception("fread cannot read %d bytes", int(count));
}

void WavFile::check_header_chunk(std::uint32_t size) {
  const off_t here = ::ftello(file_);
  if (here >= 0 && std::uint64_t(here) + size > file_size_)
    throw ESL_Exception("chunk size %d too long", int(size));
}

void WavFile::skip(std::uint32_t count, std::uint32_t chunk_size) {
  // An odd-sized chunk is followed by one pad byte (absent at the very end of some files). A
  // chunk that claims more than the file holds ends the walk at the next header read.
  const std::uint64_t by = std::uint64_t(count) + (chunk_size & 1);
  if (by && ::fseeko(file_, off_t(by), SEEK_CUR) != 0) throw ESL_Exception("fseek error");
}

void WavFile::SeekData() {
  if (format_.chunk_id != FourCC("fmt ")) throw ESL_Exception("wav-file header is corrupted");
  if (format_.format_tag != 7)
    throw ESL_Exception("unable to use wav-files other than in \xC2\xB5-law format");
  if (format_.sample_rate != 8000)
    throw ESL_Exception("unable to use samples rate %u Hz", unsigned(format_.sample_rate));
  if (format_.channels != 1) throw ESL_Exception("unable to use stereo wav-files");
  if (format_.bits_per_sample != 8)
    throw ESL_Exception("unable to use %d bits per sample", int(format_.bits_per_sample));
  FindData();
  // A cut file is converted as far as it goes, but not passed as it stands.
  if (data_left_ < data_size_) throw ESL_Exception("%s", kWavDataCut);
  if (data_left_ == 0) throw ESL_Exception("%s", kWavNoSamples);
}

void WavFile::FindData() {
  std::uint32_t head[2];
  for (;;) {
    read_exact(head, 8);
    if (head[0] == FourCC("data")) break;
    check_header_chunk(head[1]);
    skip(head[1]);
  }
  data_size_ = data_left_ = head[1];
  // A data chunk that claims more than the file holds (a cut file, a recorder that never wrote
  // the size) is read as far as the file goes.
  const off_t here = ::ftello(file_);
  if (here >= 0 && std::uint64_t(here) + data_left_ > file_size_)
    data_left_ = std::uint32_t(file_size_ > std::uint64_t(here) ? file_size_ - std::uint64_t(here) : 0);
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

bool WavNeedsConversion(const WavFormatInfo& f) {
  return f.format_tag == 1 && (f.channels == 1 || f.channels == 2) &&
         (f.bits_per_sample == 8 || f.bits_per_sample == 16) && f.sample_rate >= 8000 &&
         f.sample_rate <= kWavMaxSourceRate;
}

namespace {
template <class... A>
std::string wav_text(const char* format, A... args) {
  char text[128];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}
}  // namespace

std::string WavConversionRefusal(const WavFormatInfo& f) {
  if (WavNeedsConversion(f)) return {};
  std::string why;
  if (f.format_tag == 7) {
    if (f.sample_rate != 8000)
      why = wav_text("unable to use samples rate %u Hz", unsigned(f.sample_rate));
    else if (f.channels != 1)
      why = "unable to use stereo wav-files";
    else if (f.bits_per_sample != 8)
      why = wav_text("unable to use %d bits per sample", int(f.bits_per_sample));
    return why;  // empty: already in the system's format
  }
  if (f.format_tag != 1) return wav_text("unable to convert wav-files of format %d", int(f.format_tag));
  if (f.channels != 1 && f.channels != 2)
    return wav_text("unable to convert wav-files with %d channels", int(f.channels));
  if (f.bits_per_sample != 8 && f.bits_per_sample != 16)
    return wav_text("unable to convert %d bits per sample", int(f.bits_per_sample));
  return wav_text("unable to convert samples rate %u Hz", unsigned(f.sample_rate));
}

// ---- resampler ----

namespace {

double wav_bessel_i0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 50; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
    if (term < sum * 1e-12) break;
  }
  return sum;
}

}  // namespace

WavResampler::WavResampler(std::uint32_t rate) : step_(rate / 8000.0) {
  if (rate <= 8000) return;  // passes unchanged
  // Cut-off 3700 Hz, stop band from 4000 Hz (about 80 dB down): a window of about 0.0084 s.
  const double fc = 3700.0 / rate;  // cycles per input sample
  half_ = int(std::ceil(0.0042 * rate)) + 1;
  const double beta = 7.86;
  const double i0beta = wav_bessel_i0(beta);
  kernel_.resize(std::size_t(half_) * kPhases + 2);
  for (std::size_t i = 0; i < kernel_.size(); ++i) {
    const double d = double(i) / kPhases;
    const double r = d / half_;
    if (r >= 1) {
      kernel_[i] = 0;
      continue;
    }
    const double x = 2 * fc * d;
    const double sinc = x == 0 ? 1 : std::sin(M_PI * x) / (M_PI * x);
    kernel_[i] = float(2 * fc * sinc * wav_bessel_i0(beta * std::sqrt(1 - r * r)) / i0beta);
  }
}

double WavResampler::Output(double at) const {
  const std::int64_t first = std::int64_t(std::ceil(at - half_)), last = std::int64_t(std::floor(at + half_));
  double acc = 0, weights = 0;
  for (std::int64_t n = first; n <= last; ++n) {
    const double pos = std::abs(at - double(n)) * kPhases;
    const std::size_t i = std::size_t(pos);
    if (i + 1 >= kernel_.size()) continue;
    const double frac = pos - double(i);
    const double w = kernel_[i] + (kernel_[i + 1] - kernel_[i]) * frac;
    weights += w;
    const std::int64_t at_buffer = n - base_;
    if (n >= 0 && n < received_ && at_buffer >= 0 && at_buffer < std::int64_t(buffer_.size()))
      acc += w * buffer_[std::size_t(at_buffer)];
  }
  return weights > 0 ? acc / weights : 0;
}

void WavResampler::Emit(std::vector<std::int16_t>& out, bool final) {
  for (;;) {
    const double at = double(next_) * step_;
    if (final ? at >= double(received_) : std::floor(at + half_) >= double(received_)) break;
    const double v = std::round(Output(at));
    out.push_back(std::int16_t(std::clamp(v, -32768.0, 32767.0)));
    ++next_;
  }
  // Input before the next window is no longer needed.
  const std::int64_t keep = std::int64_t(std::ceil(double(next_) * step_ - half_)) - 1;
  if (keep > base_) {
    const std::int64_t drop = std::min<std::int64_t>(keep - base_, std::int64_t(buffer_.size()));
    buffer_.erase(buffer_.begin(), buffer_.begin() + drop);
    base_ += drop;
  }
}

void WavResampler::Push(const std::int16_t* in, std::size_t n, std::vector<std::int16_t>& out) {
  if (half_ == 0) {
    out.insert(out.end(), in, in + n);
    return;
  }
  buffer_.insert(buffer_.end(), in, in + n);
  received_ += std::int64_t(n);
  Emit(out, false);
}

void WavResampler::Finish(std::vector<std::int16_t>& out) {
  if (half_ != 0) Emit(out, true);
}
