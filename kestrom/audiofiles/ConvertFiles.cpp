/*
 * Writes a copy of an audio file in another type, sample rate or width, and runs the dialog that
 * asks for these. ConvertAudioFileTo fills the open choices from the source, hands an unchanged
 * format to the plain copy, and otherwise checks both formats and the target before it makes a
 * file. It then works block by block: read, decode to float, interpolate to the new rate, encode,
 * write. AskConvertFormat builds the dialog and changes the caller's format only when it is
 * confirmed; a zero field there means as in the source.
 */
#include "kestrom/audiofiles/ConvertFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <strings.h>

#include "host/kernel/Files.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "kestrom/audio/SampleConverters.h"
#include "kestrom/audiofiles/AudioFileHeaders.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/AudioFilesOnDisk.h"
#include "kestrom/audiofiles/AudioUtilities.h"
#include "kestrom/audiofiles/AudioWindow.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/Dialogs.h"
#include "kestrom/platform/Files.h"
#include "kestrom/shell/AlertFormat.h"
#include "kestrom/song/SongBlock.h"

namespace AF = AudioFileField;

// Fields left at 0 take the source's value: asking for {0, 48000, 0} of a 16 bit WAVE file at
// 44100 gives WAVE, 48000, 16.
ConvertFormat ResolvedFormat(const ConvertFormat& asked, uint32_t type, int32_t rate, int bits) {
  return {asked.type ? asked.type : type, asked.rate > 0 ? asked.rate : rate, asked.bits ? asked.bits : bits};
}

// Counts the output frames that lie between the first and the last source frame. 3 frames from
// 22050 to 44100 give 2 x 44100 / 22050 + 1 = 5, not 6, as nothing follows the last one to
// interpolate towards.
int64_t ConvertedFrames(int64_t frames, int32_t rate, int32_t to) {
  if (frames <= 0 || rate <= 0 || to <= 0) return 0;
  if (rate == to) return frames;
  // The last output frame j satisfies j x rate <= (frames - 1) x to.
  return (frames - 1) * to / rate + 1;
}

namespace {

// Output frames made per pass.
constexpr int32_t kBlock = 32768;

void Alert(const char* name, const char* why) {
  AlertFormat(1, "[1][\"@\"|could not be converted:|@][Cancel]", {name, why});
}

// Closes the file on every way out of the function. 0 means nothing is open, so whoever closes the
// file by hand must also reset ref.
struct OpenFile {
  FileRef ref = 0;
  ~OpenFile() {
    if (ref) FSClose(ref);
  }
};

}  // namespace

int32_t ConvertAudioFileTo(int32_t id, const char* targetPath, const ConvertFormat& format) {
  uint8_t* r = GetAudioFile(id);
  if (!r || !targetPath || !*targetPath) return -1;
  const uint32_t type = GetU32(r + AF::Type);
  const int32_t rate = AF32(r, AF::Rate), frames = AF32(r, AF::Frames), dataOffset = AF32(r, AF::DataOffset);
  const int bits = AF16(r, AF::Bits), channels = AF16(r, AF::Channels);
  const ConvertFormat out = ResolvedFormat(format, type, rate, bits);
  // Taken before the format checks, so a file that the converters can't read can still be copied
  // unchanged.
  if (out.type == type && out.rate == rate && out.bits == bits) return CopyAudioFileTo(id, targetPath, false);
  char name[64];
  AudioFileDisplayName(name, r, false);
  // What the engine's converters read and write.
  const int inBytes = BytesPerSample(bits);
  const bool inBig = type != kTypeWAVE;
  // A width of -32 is passed to the decoder choice as -4 rather than as a byte count, and the next
  // line accepts it from WAVE files only.
  const SampleDecoder decode = SelectDecoder(bits == -32 ? -4 : inBytes, inBig);
  const bool decodable = inBytes >= 1 && !(bits == -32 && inBig) && (channels == 1 || channels == 2) && rate > 0;
  if (!decodable) {
    Alert(name, "Its sample format can not be read.");
    return paramErr;
  }
  // Tests the resolved format, so a source value that was kept counts too: a -32 bit file for
  // which only a new rate is asked is refused here.
  if ((out.type != kTypeWAVE && out.type != kTypeAIFF) || (out.bits != 8 && out.bits != 16 && out.bits != 24) ||
      out.rate < 1000 || out.rate > 192000) {
    Alert(name, "That format can not be written.");
    return paramErr;
  }
  FileSpec source{};
  AudioFileSpecOf(&source, r);
  char sourcePath[2 * kFileSpecField] = {};
  FSpGetPath(&source, sourcePath);
  // Compared without regard to case, and before the test for an existing file, so that copying a
  // file onto itself gets its own message.
  if (strcasecmp(sourcePath, targetPath) == 0) {
    AlertFormat(1, "[1][\"@\"|can not be copied onto itself.][Cancel]", {name});
    return -1;
  }
  // The copy never replaces a file.
  if (GetFileAttributes(targetPath) != INVALID_FILE_ATTRIBUTES) {
    Alert(name, "A file of that name exists there.");
    return dupFNErr;
  }
  const int outBytes = out.bits / 8;
  const int64_t outFrames = ConvertedFrames(frames, rate, out.rate);
  // File offsets and sizes are passed on as 32 bit values, so the whole file must stay below 2 GB:
  // at 24 bit stereo, 6 bytes a frame, that is about 357.9 million frames.
  if (outFrames * outBytes * channels + kAiffHeaderSize > 0x7FFFFFFF) {
    Alert(name, "The new file would be too large.");
    return dskFulErr;
  }
  OpenFile in;
  if (int32_t e = FSpOpenRead(&source, &in.ref)) {
    Alert(name, "The file was not found.");
    return e;
  }
  FileSpec target{};
  PathToFileSpec(targetPath, &target);
  OpenFile written;
  int32_t headerSize = 0;
  // Made at its full size first, so that a full disk shows before the work.
  if (int32_t e = CreateAudioFileWithHeader(&target, &written.ref, static_cast<int32_t>(outFrames), out.rate, out.type,
                                            &headerSize, false, out.bits, channels)) {
    Alert(name, e == dskFulErr ? "The disk is full." : "The new file could not be made.");
    return e;
  }
  const SampleEncoder encode = SelectEncoder(outBytes, out.type == kTypeAIFF);
  const int inFrameBytes = inBytes * channels, outFrameBytes = outBytes * channels;
  std::vector<float> left, right, outLeft(kBlock), outRight(channels == 2 ? kBlock : 0);
  std::vector<uint8_t> raw, encoded(static_cast<size_t>(kBlock) * outFrameBytes);
  int32_t error = 0;
  BusyBegin();
  for (int64_t j0 = 0; j0 < outFrames && error == 0; j0 += kBlock) {
    BusyCheck();
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(kBlock, outFrames - j0));
    // Source frames k0 .. k1 hold the neighbours of output frames j0 .. j0 + n - 1.
    const int64_t k0 = j0 * rate / out.rate;
    // Neighbouring blocks can share a source frame: from 22050 to 44100 the first block ends with
    // k1 = 32767 / 2 + 1 = 16384, and the second starts with k0 = 16384. The cap matters at the
    // end, where the last frame has no successor.
    const int64_t k1 = std::min<int64_t>((j0 + n - 1) * rate / out.rate + 1, frames - 1);
    const int32_t count = static_cast<int32_t>(k1 - k0 + 1);
    raw.resize(static_cast<size_t>(count) * inFrameBytes);
    left.resize(static_cast<size_t>(count));
    right.resize(channels == 2 ? static_cast<size_t>(count) : 0);
    error = FSReadAt(in.ref, raw.data(), static_cast<int32_t>(dataOffset + k0 * inFrameBytes), count * inFrameBytes);
    if (error) break;
    decode(left.data(), raw.data(), count, channels == 2 ? right.data() : nullptr);
    for (int32_t i = 0; i < n; ++i) {
      // Frame j lies (j x rate mod to) / to of the way from source frame k to k + 1.
      const int64_t j = j0 + i, k = j * rate / out.rate, phase = j * rate % out.rate;
      const size_t at = static_cast<size_t>(k - k0);
      const double t = static_cast<double>(phase) / out.rate;
      // Linear interpolation: 0.2 and 0.6 with t = 0.25 give 0.3. At phase 0 the next sample is
      // not touched, as it may lie past the buffer when the last output frame falls on the last
      // source frame.
      auto value = [&](const std::vector<float>& x) {
        return phase == 0 ? x[at] : static_cast<float>(x[at] + (static_cast<double>(x[at + 1]) - x[at]) * t);
      };
      outLeft[static_cast<size_t>(i)] = value(left);
      if (channels == 2) outRight[static_cast<size_t>(i)] = value(right);
    }
    encode(encoded.data(), outLeft.data(), n, channels == 2 ? outRight.data() : nullptr);
    error = FSWriteAt(written.ref, encoded.data(), static_cast<int32_t>(headerSize + j0 * outFrameBytes),
                      n * outFrameBytes);
  }
  // Reached after a failed read or write too, so it pairs with BusyBegin on both ways out of the
  // loop.
  BusyEnd();
  if (error) {
    // A half-written file does not stay behind.
    FSClose(written.ref);
    // Reset so that the destructor does not close the file a second time; the close itself comes
    // before the delete.
    written.ref = 0;
    FSpDelete(&target);
    Alert(name, error == dskFulErr ? "The disk is full." : "The file system refused it.");
    return error;
  }
  return 0;
}

// ---- The dialog ------------------------------------------------------------------------------

namespace {

// The two tables run in parallel: a position in the popup is the index into both, so an entry must
// be added to both at the same place.
constexpr const char* kFormatTexts[] = {"As Source", "WAVE", "AIFF"};
constexpr uint32_t kFormatTypes[] = {0, kTypeWAVE, kTypeAIFF};

// Lives on the stack of AskConvertFormat, which is enough because the modal dialog ends before
// that function returns. The ids are those the template gave its controls.
struct DialogState {
  ConvertFormat* format;
  int formatId, rateId, bitsId, okId, cancelId;
};

// Positions are later read back as table indexes, so the texts must stay in the order they are
// added.
void Fill(HWND dialog, int id, const std::vector<std::string>& texts, int current) {
  for (const std::string& t : texts) SendDlgItemMessage(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
  SendDlgItemMessage(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(current), 0);
}

template <typename T, size_t N>
int IndexOf(const T (&values)[N], T value) {
  for (size_t i = 0; i < N; ++i)
    if (values[i] == value) return static_cast<int>(i);
  // A value that is not in the table selects entry 0, the source's own setting.
  return 0;
}

INT_PTR CALLBACK ConvertDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* st = reinterpret_cast<DialogState*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      st = reinterpret_cast<DialogState*>(lParam);
      Fill(dialog, st->formatId, {std::begin(kFormatTexts), std::end(kFormatTexts)},
           IndexOf(kFormatTypes, st->format->type));
      std::vector<std::string> rates{"As Source"}, widths{"As Source"};
      // Starts at 1 because entry 0 is shown as text; the popup's positions thus match the table's
      // indexes.
      for (size_t i = 1; i < std::size(kConvertRates); ++i) rates.push_back(std::to_string(kConvertRates[i]));
      for (size_t i = 1; i < std::size(kConvertBits); ++i) widths.push_back(std::to_string(kConvertBits[i]) + " Bit");
      Fill(dialog, st->rateId, rates, IndexOf(kConvertRates, static_cast<int>(st->format->rate)));
      Fill(dialog, st->bitsId, widths, IndexOf(kConvertBits, st->format->bits));
      return TRUE;
    }
    case WM_COMMAND: {
      // Messages can arrive before WM_INITDIALOG has stored the state, and the pointer is null
      // until then.
      if (!st) return FALSE;
      const int id = LOWORD(wParam);
      if (id == st->okId || id == IDOK) {
        // CB_GETCURSEL answers -1 when nothing is selected; that becomes 0, and the lines below
        // cap the index at the table's last entry.
        auto pick = [&](int control) {
          return static_cast<int>(std::max<LRESULT>(0, SendDlgItemMessage(dialog, control, CB_GETCURSEL, 0, 0)));
        };
        st->format->type = kFormatTypes[std::min<size_t>(static_cast<size_t>(pick(st->formatId)), std::size(kFormatTypes) - 1)];
        st->format->rate = kConvertRates[std::min<size_t>(static_cast<size_t>(pick(st->rateId)), std::size(kConvertRates) - 1)];
        st->format->bits = kConvertBits[std::min<size_t>(static_cast<size_t>(pick(st->bitsId)), std::size(kConvertBits) - 1)];
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (id == st->cancelId || id == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    }
    case WM_CLOSE: EndDialog(dialog, 0); return TRUE;
    default: return FALSE;
  }
}

}  // namespace

bool AskConvertFormat(ConvertFormat* format) {
  if (!format) return false;
  std::unique_ptr<TemplateDialog> d(NewTemplateDialog(60, 40, 260, 138, "Copy/Convert File(s)"));
  if (!d) return false;
  DialogState st{format, 0, 0, 0, 0, 0};
  d->AddStaticText(WS_VISIBLE, 12, 14, 90, 14, "Format");
  st.formatId = d->AddPopup(WS_VISIBLE, 110, 12, 130);
  d->AddStaticText(WS_VISIBLE, 12, 40, 90, 14, "Sample Rate");
  st.rateId = d->AddPopup(WS_VISIBLE, 110, 38, 130);
  d->AddStaticText(WS_VISIBLE, 12, 66, 90, 14, "Resolution");
  st.bitsId = d->AddPopup(WS_VISIBLE, 110, 64, 130);
  st.okId = d->AddButton(WS_VISIBLE | BS_DEFPUSHBUTTON, 150, 100, 90, 0, "Convert");
  st.cancelId = d->AddButton(WS_VISIBLE | BS_PUSHBUTTON, 40, 100, 90, 0, "Cancel");
  // An id of 0 means a control could not be added, and the dialog is then not shown at all.
  if (!st.formatId || !st.rateId || !st.bitsId || !st.okId || !st.cancelId) return false;
  const INT_PTR answer =
      DialogBoxIndirectParam(TheApp().instance, d->GetTemplate(), TheApp().frame, ConvertDialogProc,
                             reinterpret_cast<LPARAM>(&st));
  // Cancel and closing end with 0, and a dialog that can't be created gives 0 or -1, so only 1
  // counts as confirmed.
  return answer == 1;
}
