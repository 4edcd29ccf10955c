#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ks {

// Text pictures of the message window, kept in "kestro.tpf": a line with the
// picture's name in square brackets, then a block between two lines that
// hold only a double quote. Lines starting with ";" are comments. Names are
// compared upper-cased and trimmed; the first word inside the brackets is the
// name.

// The picture called `name` in `content`, as the lines the message window
// shows: each with a leading blank, "\n" inside a line starting a new one.
// nullopt when there is no such picture (or its block is not closed).
std::optional<std::vector<std::string>> FindPicture(std::string_view content,
                                                    std::string_view name);

// The same over a file; nullopt also when the file cannot be read.
std::optional<std::vector<std::string>> ReadPicture(const std::string& path, std::string_view name);

}  // namespace ks
