/*
 * Draws and handles the unit panels of the simulator dialogs. UnitPanel paints one physical unit:
 * its port, model and memory size, label, and an optional reset lamp. It also runs a press, move
 * and release drag that reports the source and target SlotPlace through Dragged. SlotListWidget
 * stacks four UnitPanels and passes their signals on. LogicalPanel wraps the SlotListWidget of one
 * logical simulator with a caption, the download sequence and an EPROM drawing, and turns double
 * clicks on itself, its caption or its list into DoubleClicked. Text goes through an optional
 * TextHook; without one, the English strings show as given.
 */
#include "sim/ui/sim_panels.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <algorithm>

#include "common/ui/qt_text.hpp"
#include "sim/eprom_catalogue.hpp"

namespace ks::ui {
namespace {

// paintEvent compares colours by value, so a unit is drawn as inactive only when SetTextColour was
// given exactly this grey.
QColor InactiveColour() {
  return QColor(0x80, 0x80, 0x80);
}

// Text with its top left corner at (x, y), as the drawings are laid out.
void TextAt(QPainter& p, int x, int y, const QString& text) {
  // drawText places text by its baseline, so the ascent is added to the top.
  p.drawText(QPoint(x, y + p.fontMetrics().ascent()), text);
}

// Text centred on x with its top at y.
void TextCentred(QPainter& p, int x, int y, const QString& text) {
  // Example: text 40 pixels wide centred on x = 100 starts at 80.
  const int w = p.fontMetrics().horizontalAdvance(text);
  TextAt(p, x - w / 2, y, text);
}

// Only the listed delays have text. Any other value gives an empty string, so the Delay column
// stays blank.
QString DelayText(std::int32_t ms) {
  switch (ms) {
    case 1: return "1 ms";
    case 10: return "10 ms";
    case 100: return "100 ms";
    case 500: return "500 ms";
    case 1000: return "1 s";
    case 2000: return "2 s";
    case 5000: return "5 s";
    case 10000: return "10 s";
    default: return {};
  }
}

// By the encoded reset choice (0 on, 1 off, 2 not switched).
constexpr const char* kChoiceTexts[] = {"On", "Off", "Don't care"};

const char* ChoiceText(bool enabled, bool on) {
  const int choice = EncodeResetChoice(enabled, on);
  // Any code other than 0 or 1 takes the last entry, so the index always stays within the three
  // texts.
  return kChoiceTexts[choice >= 0 && choice <= 1 ? choice : 2];
}

}  // namespace

// --- unit panel ------------------------------------------------------------------

UnitPanel::UnitPanel(int slot, QWidget* parent) : QWidget(parent), slot_(slot) {
  setObjectName(QString("Unit%1").arg(slot));
  // This is only the starting colour; LogicalPanel sets it through SetTextColour.
  text_colour_ = palette().color(QPalette::WindowText);
  present_ = new QCheckBox(this);
  present_->setObjectName("Present");
  // The box sits below the unit drawing and stays hidden until Refresh decides.
  present_->setGeometry(65, 54, 89, 17);
  present_->hide();
  // clicked fires only on user action, not on setChecked, so Refresh never emits PresentToggled.
  // The signal carries the unit number tag_, not the slot.
  connect(present_, &QCheckBox::clicked, this, [this](bool on) {
    record_.Present = on;
    emit PresentToggled(tag_, on);
  });
}

void UnitPanel::SetUnit(int tag, const presenttype& record) {
  tag_ = tag;
  record_ = record;
  Refresh();
}

void UnitPanel::SetType(UnitPanelType type) {
  type_ = type;
  Refresh();
}

void UnitPanel::SetMode(PanelMode mode) {
  mode_ = mode;
  Refresh();
}

void UnitPanel::SetDemoMode(bool demo) {
  demo_ = demo;
  Refresh();
}

void UnitPanel::SetReset(bool on) {
  // Skips the repaint when nothing changes.
  if (reset_ == on) return;
  reset_ = on;
  update();
}

void UnitPanel::SetTextColour(const QColor& colour) {
  text_colour_ = colour;
  update();
}

QString UnitPanel::T(std::string_view english) const {
  // With no hook set, the English text is shown as given.
  return FromCore(hook_ ? hook_(english) : std::string(english));
}

SlotPlace UnitPanel::Place() const {
  // A LogPanel takes its logical simulator from the parent list, so slot 3 in the list of
  // simulator 2 gives {2, 3}. Every other type gives {0, slot}.
  if (type_ == UnitPanelType::LogPanel) {
    auto* list = qobject_cast<SlotListWidget*>(parentWidget());
    return {list != nullptr ? list->LogicalSim() : 0, slot_};
  }
  return {0, slot_};
}

bool UnitPanel::Draggable() const {
  // tag_ 0 is an empty slot that shows the drag hint, so there is nothing to drag.
  return mode_ == PanelMode::EnableSetings && type_ != UnitPanelType::SetPanel && tag_ != 0;
}

void UnitPanel::Refresh() {
  present_->setText(T("Present"));
  present_->setChecked(record_.Present);
  // The box can be changed only on an unassigned physical unit in demo mode. It is visible
  // whenever demo mode is on and a unit is shown.
  present_->setEnabled(type_ == UnitPanelType::FyzPanel && demo_ && record_.LogicalSim == 0);
  present_->setVisible(demo_ && tag_ != 0);
  update();
}

void UnitPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QFont normal = font();
  normal.setPixelSize(11);
  QFont bold = normal;
  bold.setBold(true);
  p.setFont(normal);
  p.setPen(text_colour_);
  if (tag_ == 0) {
    // Centred, and smaller where a font is too wide for the panel.
    const QString lines[] = {T("Drag & drop"), T("from unassigned simulators")};
    QFont small = normal;
    // Tries 11 px down to 8 px and stops at the first size where the longer line fits with 3 px on
    // each side; if none fits, 8 px stays. Example: a width of 155 needs at most 149.
    for (int px = 11; px > 7; --px) {
      small.setPixelSize(px);
      if (QFontMetrics(small).horizontalAdvance(lines[1]) <= width() - 6) break;
    }
    p.setFont(small);
    TextCentred(p, width() / 2, 17, lines[0]);
    TextCentred(p, width() / 2, 32, lines[1]);
    return;
  }
  const bool serial = record_.Port.Kind == kPortCom;
  TextAt(p, 10, 18, T(serial ? "Serial" : "Paralel"));
  QString port = FromCore(record_.Port.Name);
  // A serial port's name is trimmed. A parallel one gets "/" and the channel number.
  if (serial)
    port = port.trimmed();
  else
    port += "/" + QString::number(record_.Channel);
  TextAt(p, 10, 38, port);
  // Only ShowLogical sets a lane label, so units in other lists draw none.
  if (!lane_.empty()) {
    p.setFont(bold);
    TextAt(p, 75, 2, T(lane_));
  }
  // The unit with its connector on the left side.
  const QRect unit(64, 19, 83, 31);
  const bool inactive = text_colour_ == InactiveColour();
  // The connector is white on an inactive unit and grey on an active one.
  p.setBrush(inactive ? Qt::white : QColor(0x80, 0x80, 0x80));
  p.setPen(QPen(text_colour_, 1));
  p.drawRect(QRect(unit.left() - 6, unit.top() + 9, 8, 13));
  p.setPen(QPen(text_colour_, 2));
  p.setBrush(Qt::white);
  p.drawRoundedRect(unit, 6, 6);
  p.setFont(bold);
  TextAt(p, 89, 21, T(sim_label_) + QString::number(tag_));
  p.setFont(normal);
  // Memory size in KB by integer division, for example 65536 bytes gives "64KB".
  const QString model = QString(record_.Model == kModelFirstGen ? "A " : "B(L) ") +
                        QString::number(record_.MemorySize / 1024) + "KB";
  TextCentred(p, 104, 34, model);
  // The reset lamp appears only in show mode and is red while reset_ is set.
  if (mode_ == PanelMode::OnlyShow) {
    const QString reset = T("Reset");
    TextAt(p, 90, 58 - p.fontMetrics().height() / 2, reset);
    p.setPen(QPen(text_colour_, 1));
    p.setBrush(reset_ ? Qt::red : QColor(0x80, 0x80, 0x80));
    p.drawEllipse(QRect(75, 53, 10, 10));
  }
}

bool UnitPanel::PlaceAt(const QPoint& pos, SlotPlace& place) const {
  // Walks up from the widget under the cursor, in window coordinates, and the first match decides.
  // A unit panel accepts only if it is not a SetPanel and is in EnableSetings mode. A FyzPanel
  // list or a marked box gives {0, 0}. Any other list, or no match, returns false, so Dragged is
  // not emitted.
  QWidget* w = window()->childAt(mapTo(window(), pos));
  for (; w != nullptr; w = w->parentWidget()) {
    if (auto* unit = qobject_cast<UnitPanel*>(w)) {
      if (unit->Type() == UnitPanelType::SetPanel || unit->mode_ != PanelMode::EnableSetings)
        return false;
      place = unit->Place();
      return true;
    }
    if (auto* list = qobject_cast<SlotListWidget*>(w)) {
      if (list->Type() != UnitPanelType::FyzPanel) return false;
      place = {0, 0};
      return true;
    }
    // The box around the unassigned units takes a drop anywhere in it.
    if (w->property(kReleasesUnits).toBool()) {
      place = {0, 0};
      return true;
    }
  }
  return false;
}

void UnitPanel::mousePressEvent(QMouseEvent* event) {
  // Anything that is not the start of a drag is ignored, so it passes on to the parent, such as
  // LogicalPanel.
  if (event->button() == Qt::LeftButton && Draggable()) {
    pressed_ = true;
    press_pos_ = event->position().toPoint();
    event->accept();
    return;
  }
  event->ignore();
}

void UnitPanel::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_) {
    event->ignore();
    return;
  }
  // The drag starts only after the pointer moves startDragDistance (Manhattan length). A shorter
  // press counts as a click and is ignored on release.
  if (!dragging_ && (event->position().toPoint() - press_pos_).manhattanLength() >=
                        QApplication::startDragDistance()) {
    dragging_ = true;
    setCursor(Qt::DragMoveCursor);
  }
}

void UnitPanel::mouseReleaseEvent(QMouseEvent* event) {
  const bool was_dragging = dragging_;
  // The state is cleared before the drop is handled, so every release ends the drag even when the
  // drop is refused.
  pressed_ = dragging_ = false;
  unsetCursor();
  if (!was_dragging) {
    event->ignore();
    return;
  }
  SlotPlace to;
  if (PlaceAt(event->position().toPoint(), to)) emit Dragged(Place(), to);
}

void UnitPanel::mouseDoubleClickEvent(QMouseEvent* event) {
  // The logical panel above takes it.
  event->ignore();
}

// --- slot list -------------------------------------------------------------------

SlotListWidget::SlotListWidget(UnitPanelType type, int lsim, int unit_width, int unit_height,
                               QWidget* parent)
    : QWidget(parent),
      type_(type),
      lsim_(lsim),
      unit_width_(unit_width),
      unit_height_(unit_height) {
  // The physical list is named "FYZ"; logical lists are named "Slots" plus their number.
  setObjectName(lsim == 0 ? "FYZ" : QString("Slots%1").arg(lsim));
  for (int k = 1; k <= 4; ++k) {
    auto* u = new UnitPanel(k, this);
    u->SetType(type);
    // Slot k starts at (k - 1) times the unit height, so the slots stack in order.
    u->setGeometry(0, (k - 1) * unit_height, unit_width, unit_height);
    connect(u, &UnitPanel::Dragged, this, &SlotListWidget::Dragged);
    connect(u, &UnitPanel::PresentToggled, this, &SlotListWidget::PresentToggled);
    units_[static_cast<std::size_t>(k - 1)] = u;
  }
  setMinimumSize(unit_width, unit_height);
}

void SlotListWidget::SetMode(PanelMode mode) {
  for (UnitPanel* u : units_) u->SetMode(mode);
}

void SlotListWidget::SetTextHook(TextHook hook) {
  for (UnitPanel* u : units_) u->SetTextHook(hook);
}

void SlotListWidget::SetTextColour(const QColor& colour) {
  for (UnitPanel* u : units_) u->SetTextColour(colour);
}

void SlotListWidget::SetReset(bool on) {
  for (UnitPanel* u : units_) u->SetReset(on);
}

void SlotListWidget::ShowLogical(const logsimtype& record, const fsimtype& units) {
  // UnitsPerWidth sets how many slots the record's width uses; the rest are hidden and the list
  // shrinks to fit. A slot entry outside 1..4 shows as empty, with tag 0 and a default record.
  const int shown = UnitsPerWidth(record.Width);
  for (int k = 1; k <= 4; ++k) {
    UnitPanel* u = Unit(k);
    const int unit = record.Slots[k];
    u->SetLaneLabel(std::string(LaneLabel(record.Width, k)));
    u->SetUnit(unit >= 1 && unit <= 4 ? unit : 0,
               unit >= 1 && unit <= 4 ? units[unit] : presenttype{});
    u->setVisible(k <= shown);
  }
  resize(unit_width_, shown * unit_height_);
}

void SlotListWidget::ShowUnits(const fsimtype& units, bool demo) {
  int top = 0;
  for (int k = 1; k <= 4; ++k) {
    UnitPanel* u = Unit(k);
    u->SetDemoMode(demo);
    u->SetUnit(k, units[k]);
    // A SetPanel list shows all four units. Other lists show only units where UnassignedUnitAt is
    // non-zero, packed upwards without gaps. Example: with units 1 and 3 unassigned, unit 1 sits
    // at 0 and unit 3 at 72.
    const bool shown = type_ == UnitPanelType::SetPanel || UnassignedUnitAt(units, k, demo) != 0;
    u->setVisible(shown);
    if (shown) {
      u->move(0, top);
      top += unit_height_;
    }
  }
  // The height stays at least one unit, even when no unit is shown.
  setMinimumSize(unit_width_, std::max(top, unit_height_));
}

// --- logical panel ---------------------------------------------------------------

LogicalPanel::LogicalPanel(int lsim, PanelMode mode, int unit_width, int unit_height,
                           QWidget* parent)
    : QWidget(parent), lsim_(lsim), mode_(mode), unit_height_(unit_height) {
  setObjectName(QString("L%1").arg(lsim));
  setAutoFillBackground(true);
  caption_ = new QLabel(this);
  caption_->setObjectName("Caption");
  caption_->setAlignment(Qt::AlignCenter);
  caption_->setAutoFillBackground(true);
  QFont bold = caption_->font();
  bold.setBold(true);
  caption_->setFont(bold);
  // The filters on the caption and the list turn double clicks there into DoubleClicked; see
  // eventFilter.
  caption_->installEventFilter(this);
  list_ = new SlotListWidget(UnitPanelType::LogPanel, lsim, unit_width, unit_height, this);
  list_->move(kPanelBorder, kPanelBorder);
  list_->SetMode(mode);
  list_->installEventFilter(this);
  connect(list_, &SlotListWidget::Dragged, this, &LogicalPanel::Dragged);
  select_ = new QToolButton(this);
  select_->setObjectName("SelectEprom");
  select_->setText(">>");
  advanced_ = new QToolButton(this);
  advanced_->setObjectName("Advanced");
  advanced_->setText(">>");
  connect(select_, &QToolButton::clicked, this, [this] { emit SelectEpromClicked(lsim_); });
  connect(advanced_, &QToolButton::clicked, this, [this] { emit AdvancedClicked(lsim_); });
  // The width is fixed by mode: kShowWidth in show mode, kSetWidth in set-up mode.
  setFixedWidth(mode == PanelMode::OnlyShow ? kShowWidth : kSetWidth);
  Layout();
}

QString LogicalPanel::T(std::string_view english) const {
  return FromCore(hook_ ? hook_(english) : std::string(english));
}

void LogicalPanel::SetTextHook(TextHook hook) {
  hook_ = hook;
  list_->SetTextHook(std::move(hook));
  // Layout runs again because the caption text depends on the translation.
  Layout();
}

void LogicalPanel::SetRecord(const logsimtype& record, const fsimtype& units) {
  record_ = record;
  units_ = units;
  list_->ShowLogical(record_, units_);
  Layout();
}

QColor LogicalPanel::TextColour() const {
  // In set-up mode the text colour is always the normal one. In show mode it is grey unless the
  // panel is active.
  if (active_ || mode_ == PanelMode::EnableSetings) return palette().color(QPalette::WindowText);
  return InactiveColour();
}

void LogicalPanel::SetActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  Layout();
}

void LogicalPanel::Layout() {
  // A double word keeps its height: four unit panels and the borders.
  const PanelHeights h =
      LogicalPanelHeights(record_.Width, unit_height_, 4 * unit_height_ + 12, sequence_row_);
  sequence_row_ = h.sequence_row;
  setFixedHeight(h.height);
  list_->SetReset(record_.ResetOn);
  list_->SetTextColour(TextColour());
  const int list_right = kPanelBorder + list_->width();
  caption_->setText(T("Logic simulator ") + QString::number(lsim_));
  if (mode_ == PanelMode::EnableSetings) {
    // A longer translation grows the caption leftwards, into the room
    // beside the unit list.
    const int w = std::max(140, caption_->sizeHint().width());
    // The caption is at least 140 wide. Its x is min(180, width() - kPanelBorder - w), but never
    // left of the list's right edge.
    caption_->setGeometry(std::max(list_right, std::min(180, width() - kPanelBorder - w)), 26, w,
                          20);
  } else {
    caption_->setGeometry(list_right, kPanelBorder, width() - list_right - kPanelBorder, 18);
  }
  QPalette pal = caption_->palette();
  pal.setColor(QPalette::Window,
               active_ ? QColor(0x00, 0xFF, 0x00) : palette().color(QPalette::Button));
  pal.setColor(QPalette::WindowText, TextColour());
  caption_->setPalette(pal);
  const bool show = mode_ == PanelMode::OnlyShow;
  const EpromDrawing d = EpromDrawingAt(record_.PinCount, sequence_row_);
  const PanelRect a = AdvancedButtonAt(sequence_row_);
  select_->setGeometry(d.select_button.x, d.select_button.y, d.select_button.w, d.select_button.h);
  advanced_->setGeometry(a.x, a.y, a.w, a.h);
  // The EPROM and Advanced buttons show only in show mode and work only while the panel is active.
  select_->setVisible(show);
  advanced_->setVisible(show);
  select_->setEnabled(active_);
  advanced_->setEnabled(active_);
  update();
}

void LogicalPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Border width 4 with a lowered inner bevel.
  p.setPen(palette().color(QPalette::Mid));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  p.setPen(palette().color(QPalette::Dark));
  // Dark top and left edges with light bottom and right edges give the lowered bevel.
  p.drawLine(kPanelBorder - 1, kPanelBorder - 1, width() - kPanelBorder, kPanelBorder - 1);
  p.drawLine(kPanelBorder - 1, kPanelBorder - 1, kPanelBorder - 1, height() - kPanelBorder);
  p.setPen(palette().color(QPalette::Light));
  p.drawLine(kPanelBorder - 1, height() - kPanelBorder, width() - kPanelBorder,
             height() - kPanelBorder);
  p.drawLine(width() - kPanelBorder, kPanelBorder - 1, width() - kPanelBorder,
             height() - kPanelBorder);
  // Set-up mode draws only the border.
  if (mode_ != PanelMode::OnlyShow) return;

  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink = TextColour();
  QFont normal = font();
  normal.setPixelSize(11);
  QFont bold = normal;
  bold.setBold(true);
  p.setFont(normal);
  p.setPen(ink);
  const int x0 = kSequenceX, y0 = sequence_row_;
  const int line = p.fontMetrics().height();
  TextCentred(p, x0 + 110, y0 - line - 1, T("Download sequention"));
  // The box: a top line and two column separators; the columns in a
  // smaller font so that "Don't care" and "500 ms" fit them.
  p.setPen(QPen(palette().color(QPalette::Mid), 1));
  p.drawRect(QRect(x0, y0, kSequenceWidth, kSequenceHeight));
  // The separators at 89 and 137 split the box into the reset-before, delay and reset-after
  // columns.
  p.drawLine(x0 + 89, y0, x0 + 89, y0 + kSequenceHeight);
  p.drawLine(x0 + 137, y0, x0 + 137, y0 + kSequenceHeight);
  QFont column = normal;
  column.setPixelSize(10);
  QFont column_bold = column;
  column_bold.setBold(true);
  p.setFont(column);
  p.setPen(ink);
  const int row = QFontMetrics(column).height();
  TextAt(p, x0 + 5, y0 + 2, T("Reset before"));
  TextAt(p, x0 + 93, y0 + 2, T("Delay"));
  TextAt(p, 510 + 1, y0 + 2, T("Reset after"));
  p.setFont(column_bold);
  TextAt(p, x0 + 5, y0 + 3 + row, T(ChoiceText(record_.ResetBeforeEnabled, record_.ResetBeforeOn)));
  TextAt(p, x0 + 93, y0 + 3 + row, DelayText(record_.ResetDelay));
  TextAt(p, 510 + 1, y0 + 3 + row, T(ChoiceText(record_.ResetAfterEnabled, record_.ResetAfterOn)));

  // The EPROM with its pins.
  const EpromDrawing d = EpromDrawingAt(record_.PinCount, y0);
  const QRect body(d.body.x, d.body.y, d.body.w, d.body.h);
  p.setPen(QPen(ink, 1));
  // Pins are 4 px squares, kPinPitch apart, along both long sides of the body.
  for (int i = 0; i < d.pins_per_side; ++i) {
    const int x = body.left() + 4 + i * kPinPitch;
    p.fillRect(QRect(x, body.top() - 4, 4, 4), ink);
    p.fillRect(QRect(x, body.bottom() + 1, 4, 4), ink);
  }
  // An active chip is black with white text.
  p.setBrush(active_ ? QBrush(Qt::black) : QBrush(Qt::white));
  p.drawRect(body);
  // The notch on the left end.
  p.drawArc(QRect(body.left() - 6, body.center().y() - 6, 12, 12), 90 * 16, -180 * 16);
  p.setPen(active_ ? Qt::white : ink);
  p.setFont(bold);
  const QString name = FromCore(EpromShortName(record_.Width, record_.EpromType));
  const QString org = FromCore(EpromOrgName(record_.Width, record_.EpromType));
  const QFontMetrics fm = p.fontMetrics();
  // The short name sits just above the centre line and the organisation just below it.
  TextCentred(p, body.center().x(), body.center().y() - fm.height(), name);
  TextCentred(p, body.center().x(), body.center().y() + 1, org);
}

void LogicalPanel::mouseDoubleClickEvent(QMouseEvent* event) {
  emit DoubleClicked(lsim_);
  // Accepted, so the double click does not travel further up.
  event->accept();
}

bool LogicalPanel::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == caption_ || watched == list_) && event->type() == QEvent::MouseButtonDblClick) {
    emit DoubleClicked(lsim_);
    // Consumed, so the caption and the list do not handle the double click themselves.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// --- small controls --------------------------------------------------------------

LevelCombo::LevelCombo(QWidget* parent) : QComboBox(parent) {
  // Items in this order: H at index 0, L at index 1.
  addItems({"H", "L"});
  QFont f = font();
  f.setBold(true);
  setFont(f);
  setMinimumWidth(45);
}

ResetChoiceCombo::ResetChoiceCombo(QWidget* parent) : QComboBox(parent) {
  addItems({"On", "Off", "Don't Care"});
  QFont f = font();
  f.setBold(true);
  setFont(f);
  setMinimumWidth(100);
}

}  // namespace ks::ui
