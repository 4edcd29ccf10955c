/*
 * Holds one constant row per data file format, placed so that a row's index in the table equals
 * its format code, and answers every lookup from it. A compile-time check rejects the table when
 * that order breaks, which lets FindFileFormat index directly instead of searching. Name lookups
 * and the simconv name list walk the rows in table order. The load dialog's list is the loadable
 * rows, gathered once on first use.
 */
#include "files/format_table.hpp"

#include <iterator>
#include <vector>

#include "files/ascii_space.hpp"
#include "files/binary_format.hpp"
#include "files/elf_format.hpp"
#include "files/intel_hex.hpp"
#include "files/mos.hpp"
#include "files/motorola.hpp"
#include "files/tektronix.hpp"

namespace ks {
namespace {

// Motorola and Exormax share their lines; Exormax swaps the loaded words.
constexpr TextRules SRecordRules(void (*after_load)(Transfer&)) {
  // Both S-record variants share the decoder, the diagnosis and the record rules; only
  // `after_load` differs: nullptr for Motorola, the word swap for Exormax.
  return {.decode = &DecodeMotorolaLine,
          .diagnose = &DiagnoseMotorolaLine,
          .placement = Placement::kGrowUntilBad,
          .cancel_after_record = true,
          .done_when = DoneWhen::kAfterEndRecord,
          .end_record = EndRecordRule::kStop,
          .after_load = after_load};
}

// This order is the code order and also the recognition order. JEDEC and POF carry only a name and
// an extension: with neither a decoder nor `load_image` they are not Loadable, and without
// `cli_name` simconv skips them.
constexpr FileFormatRow kRows[] = {
    {.code = kFormatBinary,
     .name = "Binary",
     .cli_name = "binary",
     .translated_name = true,
     .load_image = &LoadBinary,
     .save = &SaveBinary},
    {.code = kFormatIntelHex,
     .name = "IntelHEX",
     .cli_name = "intelhex",
     .validate = &ValidateIntelHexLine,
     .text = {.decode = &DecodeIntelHexLine,
              .diagnose = &DiagnoseIntelHexLine,
              .placement = Placement::kClipAndGrow,
              .cancel_after_record = true,
              .done_when = DoneWhen::kUnlessLeftOut,
              .end_record = EndRecordRule::kStop,
              .prepare = &PrepareIntelHexLoad},
     .save = &SaveIntelHex,
     .tracks_addresses = true},
    {.code = kFormatTektronix,
     .name = "Tektronix",
     .cli_name = "tektronix",
     .validate = &ValidateTektronixLine,
     .text = {.decode = &DecodeTektronixLine,
              .diagnose = &DiagnoseTektronixLine,
              .placement = Placement::kFixed16,
              .done_when = DoneWhen::kAtEndOfFile,
              .end_record = EndRecordRule::kStopWarnIfMore},
     .save = &SaveTektronix,
     .address_space_16 = true},
    {.code = kFormatMotorola,
     .name = "Motorola",
     .cli_name = "motorola",
     .validate = &ValidateMotorolaLine,
     .text = SRecordRules(nullptr),
     .save = &SaveMotorola,
     .tracks_addresses = true},
    {.code = kFormatExormax,
     .name = "Exormax",
     .cli_name = "exormax",
     .text = SRecordRules(&SwapLoadedWords),
     .save = &SaveExormax,
     .tracks_addresses = true},
    {.code = kFormatMos,
     .name = "MOS technology",
     .cli_name = "mos",
     .validate = &ValidateMosLine,
     .text = {.decode = &DecodeMosLine,
              .diagnose = &DiagnoseMosLine,
              .placement = Placement::kFixed16,
              .cancel_after_record = true,
              .done_when = DoneWhen::kAtEndOfFile,
              .end_record = EndRecordRule::kStopUnshown},
     .save = &SaveMos,
     .tracks_addresses = true,
     .address_space_16 = true},
    {.code = kFormatAsciiSpace,
     .name = "ASCII SPACE",
     .cli_name = "asciispace",
     .validate = &ValidateAsciiSpaceLine,
     .text = {.decode = &DecodeAsciiSpaceLine,
              .diagnose = &DiagnoseAsciiSpaceLine,
              .max_line = 255,
              .long_line_is_error = true,
              .fatal_open_error = false,
              .placement = Placement::kFixed16,
              .done_when = DoneWhen::kAtEndOfFile},
     .save = &SaveAsciiSpace,
     .address_space_16 = true},
    {.code = kFormatJedec, .name = "JEDEC", .extension = "JED"},
    {.code = kFormatPof, .name = "POF", .extension = "POF"},
    {.code = kFormatElf,
     .name = "ELF",
     .cli_name = "elf",
     .load_image = &LoadElf,
     .tracks_addresses = true,
     .image_addresses = true,
     .load_mask = "*.elf *.axf *.out"},
};

constexpr bool RowsInCodeOrder() {
  // Counts up from 0, so the first row must hold code 0 and each following row the next code; a
  // gap, a duplicate or a swapped row fails the static_assert below.
  int code = 0;
  for (const auto& row : kRows)
    if (row.code != code++) return false;
  return true;
}
static_assert(RowsInCodeOrder(), "a format's row sits at its code");

}  // namespace

std::span<const FileFormatRow> FileFormats() {
  return kRows;
}

const FileFormatRow* FindFileFormat(int code) {
  // The static_assert makes kRows[code] the row of `code`; negative codes and codes at or past the
  // row count give nullptr.
  return code >= 0 && code < static_cast<int>(std::size(kRows)) ? &kRows[code] : nullptr;
}

const FileFormatRow* FindFileFormatByCliName(std::string_view name) {
  // Rows without a simconv name are skipped, so an empty `name` finds nothing.
  for (const auto& row : kRows)
    if (!row.cli_name.empty() && row.cli_name == name) return &row;
  return nullptr;
}

std::string CliFormatNames() {
  std::string names;
  // With this table the result is "binary, intelhex, tektronix, motorola, exormax, mos,
  // asciispace, elf".
  for (const auto& row : kRows) {
    if (row.cli_name.empty()) continue;
    if (!names.empty()) names += ", ";
    names += row.cli_name;
  }
  return names;
}

std::span<const FileFormat> LoadListFormats() {
  // Built on the first call and kept from then on. JEDEC and POF drop out, so the list has eight
  // entries and ELF, code 9, is entry 7.
  static const std::vector<FileFormat> list = [] {
    std::vector<FileFormat> codes;
    for (const auto& row : kRows)
      if (row.Loadable()) codes.push_back(row.code);
    return codes;
  }();
  return list;
}

FileFormat LoadListFormat(int entry) {
  const auto list = LoadListFormats();
  // Any entry outside the list, negative ones included, falls back to Binary: entry 7 gives ELF,
  // entry 8 Binary.
  return entry >= 0 && entry < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(entry)]
                                                             : kFormatBinary;
}

std::string FormatDisplayName(const TextService& texts, int code) {
  const FileFormatRow* row = FindFileFormat(code);
  if (row == nullptr) return {};
  // An unknown code gives an empty string; only rows flagged `translated_name` (here only Binary)
  // go through the text service.
  return row->translated_name ? texts.Translate(row->name) : std::string(row->name);
}

std::string_view FileFormatName(int code) {
  const FileFormatRow* row = FindFileFormat(code);
  return row != nullptr ? row->name : std::string_view{};
}

}  // namespace ks
