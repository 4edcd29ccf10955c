#include "buffer/buffer_editor.hpp"

#include "buffer/buffer_state.hpp"

namespace ks {

bool BufferEditorModel::Open(const BufferEditorOpening& opening) {
  if (!grid.Prepare(opening.width, opening.n)) return false;
  grid.SetRanges(opening.dev_start, opening.dev_end, opening.down_start, opening.down_end);
  title_ = opening.title;
  currview_ = opening.width;
  return true;
}

std::string BufferEditorModel::InfoLine() const {
  const bool bytes = grid.Width() == TSirkaSlova::_8bitov;
  return texts_.Translate("Buffer size:") + " " + BufferSizeNumber(grid.Elements()) + " " +
         texts_.Translate(bytes ? "kBytes" : "kWords");
}

std::string BufferEditorModel::ModeLine() const {
  return texts_.Translate("Mode:") + " " + texts_.Translate(grid.Editing() ? "edit" : "view");
}

BufferEditorOpening EditorOpeningFor(const BufferState& buffer, const TextService& texts,
                                     const std::string& file_name, bool active,
                                     std::int32_t buf_start, std::int32_t eprom_size,
                                     std::int32_t dev_start, std::int32_t dev_end) {
  BufferEditorOpening o;
  o.width = buffer.CURRVIEW == kViewX16 ? TSirkaSlova::_16bitov : TSirkaSlova::_8bitov;
  o.n = buffer.BSIZE;
  o.title = texts.Translate("View/Edit Buffer");
  if (!file_name.empty()) o.title += " - " + file_name;
  if (active) {
    o.dev_start = buf_start;
    o.dev_end = buf_start + eprom_size - 1;
    o.down_start = buf_start + dev_start;
    o.down_end = buf_start + dev_end;
  }
  return o;
}

}  // namespace ks
