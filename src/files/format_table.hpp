#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "files/file_types.hpp"
#include "files/text_load.hpp"
#include "files/transfer.hpp"
#include "texts/text_service.hpp"

namespace ks {

// Everything the program knows about one data file format. Loads, saves,
// recognition, the file dialogs and simconv all read this table.
struct FileFormatRow {
  FileFormat code = kFormatBinary;
  std::string_view name = {};      // as shown; translated when `translated_name`
  std::string_view cli_name = {};  // simconv's name; empty: not converted
  // Recognised by this file name extension alone (device-programmer types).
  std::string_view extension = {};
  bool translated_name = false;
  // Recognition test of a file's first non-empty line; nullptr: never
  // recognised from the contents. Tried in the order of the table.
  bool (*validate)(std::string_view line, bool& end_record) = nullptr;
  // Text formats: the line decoder and the rules of the shared record loop.
  TextRules text{};
  // Formats loaded whole by one routine rather than line by line: the file's
  // bytes from the range start upward (binary), or at the addresses the file
  // gives (`image_addresses`); sets the size loaded.
  TransferResult (*load_image)(Transfer& t, std::int64_t& loaded_size) = nullptr;
  TransferResult (*save)(Transfer& t) = nullptr;
  // The lowest..highest bytes written are recorded around the whole load
  // (every buffer write counts) and shown as the loaded range.
  bool tracks_addresses = false;
  // Addresses are 16 bits: the buffer never grows while loading.
  bool address_space_16 = false;
  // `load_image` places the bytes at the file's own addresses (executables):
  // no range is given for it, and the loaded range is shown.
  bool image_addresses = false;
  // The load dialog's mask of a format without a save mask of its own.
  std::string_view load_mask = {};

  constexpr bool CarriesAddresses() const { return text.decode != nullptr || image_addresses; }
  constexpr bool Loadable() const { return text.decode != nullptr || load_image != nullptr; }
};

// All formats, in the order of their codes (which is also the order of
// recognition).
std::span<const FileFormatRow> FileFormats();
// The row of a format code; nullptr for a code outside the table.
const FileFormatRow* FindFileFormat(int code);
// The row of a simconv format name; nullptr when there is none.
const FileFormatRow* FindFileFormatByCliName(std::string_view name);
// The format names simconv accepts, joined by ", ".
std::string CliFormatNames();
// The formats of the load dialog's list, in its order: the working formats,
// then those that are only loaded (their codes follow the device-programmer
// types, so that a stored choice keeps its meaning).
std::span<const FileFormat> LoadListFormats();
// The format of entry `entry` of that list; Binary outside it.
FileFormat LoadListFormat(int entry);
// The name shown for a format code, translated where the table says so.
std::string FormatDisplayName(const TextService& texts, int code);

}  // namespace ks
