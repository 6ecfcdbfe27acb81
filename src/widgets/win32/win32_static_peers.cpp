#include <string>
#include <tuple>

#include "widgets/bevel.h"
#include "widgets/group_box.h"
#include "widgets/image.h"
#include "widgets/label.h"
#include "widgets/panel.h"
#include "widgets/win32/win32_application.h"
#include "widgets/win32/win32_peer.h"

namespace veltrane::widgets {

namespace {

UINT EdgeOf(BevelCut cut) {
  return cut == BevelCut::Lowered ? BDR_SUNKENOUTER : BDR_RAISEDINNER;
}

// A peer that paints its own window, on a class of our own.
class PaintedPeer : public Win32ControlPeer {
 public:
  PaintedPeer(Win32Application& app, Control& control, const char* className, DWORD exStyle)
      : Win32ControlPeer(app, control) {
    Init(CreateWindowExA(exStyle, className, "", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                         ParentWindow(), nullptr, app.Instance(), nullptr));
  }

  bool Message(UINT message, WPARAM wparam, LPARAM, LRESULT& result) override {
    switch (message) {
      case WM_ERASEBKGND:
        result = 1;
        return true;
      // Drawn into a device context of the caller's (PrintWindow, a test's picture).
      case WM_PRINTCLIENT: {
        RECT area;
        GetClientRect(window_, &area);
        Paint(reinterpret_cast<HDC>(wparam), area);
        result = 0;
        return true;
      }
      case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window_, &paint);
        RECT area;
        GetClientRect(window_, &area);
        Paint(dc, area);
        EndPaint(window_, &paint);
        result = 0;
        return true;
      }
      case WM_SETFONT:
        result = 0;
        return true;
      default:
        return false;
    }
  }

 protected:
  virtual void Paint(HDC dc, const RECT& area) = 0;
  // The background the control stands on: its container's colour.
  Color Background() const {
    return control_.Parent() != nullptr ? control_.Parent()->GetColor() : control_.GetColor();
  }
  void ApplyOwn(Property) override { Repaint(true); }
};

class PanelPeer final : public PaintedPeer {
 public:
  PanelPeer(Win32Application& app, Panel& panel)
      : PaintedPeer(app, panel, Win32Application::kPanelClass, WS_EX_CONTROLPARENT),
        panel_(panel) {}

 private:
  void Paint(HDC dc, const RECT& area) override {
    FillRect(dc, &area, app_.Gdi().Brush(panel_.GetColor()));
    RECT edge = area;
    if (panel_.BevelOuter() != BevelCut::None) {
      DrawEdge(dc, &edge, EdgeOf(panel_.BevelOuter()), BF_RECT | BF_ADJUST);
    }
    if (panel_.BevelInner() != BevelCut::None) {
      DrawEdge(dc, &edge, EdgeOf(panel_.BevelInner()), BF_RECT | BF_ADJUST);
    }
  }

  Panel& panel_;
};

// An etched frame with the caption in its font and colour over the top line. A native
// BS_GROUPBOX would swallow its children's notifications; this container passes them on.
class GroupBoxPeer final : public PaintedPeer {
 public:
  GroupBoxPeer(Win32Application& app, GroupBox& box)
      : PaintedPeer(app, box, Win32Application::kGroupBoxClass, WS_EX_CONTROLPARENT), box_(box) {}

 private:
  void Paint(HDC dc, const RECT& area) override {
    FillRect(dc, &area, app_.Gdi().Brush(box_.GetColor()));
    HGDIOBJ old = SelectObject(dc, FontHandle());
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    RECT frame = area;
    frame.top += metrics.tmHeight / 2;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (!box_.Caption().empty()) {
      SIZE size{};
      GetTextExtentPoint32A(dc, box_.Caption().c_str(), static_cast<int>(box_.Caption().size()),
                            &size);
      const int left = app_.Scaled(8);
      RECT text{left, 0, left + size.cx + app_.Scaled(4), metrics.tmHeight};
      FillRect(dc, &text, app_.Gdi().Brush(box_.GetColor()));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, ToColorRef(box_.GetFont().color));
      text.left += app_.Scaled(2);
      DrawTextA(dc, box_.Caption().c_str(), -1, &text, DT_SINGLELINE | DT_NOCLIP);
    }
    SelectObject(dc, old);
  }

  GroupBox& box_;
};

class BevelPeer final : public PaintedPeer {
 public:
  BevelPeer(Win32Application& app, Bevel& bevel)
      : PaintedPeer(app, bevel, Win32Application::kPaintedClass, WS_EX_TRANSPARENT),
        bevel_(bevel) {}

 private:
  void Paint(HDC dc, const RECT& area) override {
    RECT edge = area;
    if (bevel_.Cut() != BevelCut::None) DrawEdge(dc, &edge, EdgeOf(bevel_.Cut()), BF_RECT);
  }

  Bevel& bevel_;
};

class LabelPeer final : public PaintedPeer {
 public:
  LabelPeer(Win32Application& app, Label& label)
      : PaintedPeer(app, label, Win32Application::kPaintedClass, 0), label_(label) {}
  ~LabelPeer() override {
    if (narrowed_ != nullptr) DeleteObject(narrowed_);
  }

  bool Message(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override {
    if (message == WM_GETFONT) {
      HDC dc = GetDC(window_);
      result = reinterpret_cast<LRESULT>(TextFont(dc));
      ReleaseDC(window_, dc);
      return true;
    }
    return PaintedPeer::Message(message, wparam, lparam, result);
  }

 private:
  // The label's font, or where its caption is one line in a place one line high and the
  // scaled letters come out a few pixels wider than the scaled place (the heading at 144 dpi),
  // the same font a little narrower: wrapped, the last word would fall onto a line that is
  // never seen, and cut, it would lose its right end. Measured on the device context at hand
  // (the paint's own), so that a paint asks for no other.
  HFONT TextFont(HDC dc) {
    HFONT font = FontHandle();
    const std::string& caption = label_.Caption();
    RECT area{};
    GetClientRect(window_, &area);
    if (caption.empty() || caption.find('\n') != std::string::npos) return font;
    if (narrowedFor_ == std::make_tuple(font, caption, area.right)) {
      return narrowed_ != nullptr ? narrowed_ : font;
    }
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    const auto width = [&] {
      SIZE extent{};
      GetTextExtentPoint32A(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
      return extent.cx;
    };
    const LONG wide = width();
    HFONT fitted = font;
    if (wide > area.right && area.bottom < 2 * metrics.tmHeight) {
      LOGFONTA shape{};
      GetObjectA(font, sizeof(shape), &shape);
      // Hinted letters do not narrow in proportion: a step or two more may be needed. Never
      // more than a quarter narrower, however long the caption.
      for (shape.lfWidth = metrics.tmAveCharWidth * area.right / wide;
           shape.lfWidth >= metrics.tmAveCharWidth * 3 / 4; --shape.lfWidth) {
        SelectObject(dc, font);  // a font still selected cannot be deleted
        if (fitted != font) DeleteObject(fitted);
        fitted = CreateFontIndirectA(&shape);
        if (fitted == nullptr) {
          fitted = font;
          break;
        }
        SelectObject(dc, fitted);
        if (width() <= area.right) break;
      }
    }
    SelectObject(dc, old);
    if (narrowed_ != nullptr) DeleteObject(narrowed_);
    narrowed_ = fitted != font ? fitted : nullptr;
    narrowedFor_ = std::make_tuple(font, caption, area.right);
    return fitted;
  }

  void Paint(HDC dc, const RECT& area) override {
    FillRect(dc, &area, app_.Gdi().Brush(Background()));
    HGDIOBJ old = SelectObject(dc, TextFont(dc));
    SetBkMode(dc, TRANSPARENT);
    const UINT align = label_.GetAlignment() == Alignment::Center  ? DT_CENTER
                       : label_.GetAlignment() == Alignment::Right ? DT_RIGHT
                                                                   : DT_LEFT;
    const UINT format = align | DT_WORDBREAK | DT_NOCLIP;
    RECT text = area;
    if (IsWindowEnabled(window_)) {
      SetTextColor(dc, ToColorRef(label_.GetFont().color));
    } else {
      // Greyed as Windows greys a disabled caption: a light copy one pixel to the right and
      // below, the grey text over it.
      RECT light = text;
      OffsetRect(&light, 1, 1);
      SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
      DrawTextA(dc, label_.Caption().c_str(), -1, &light, format);
      SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    }
    DrawTextA(dc, label_.Caption().c_str(), -1, &text, format);
    SelectObject(dc, old);
  }

  Label& label_;
  HFONT narrowed_ = nullptr;
  std::tuple<HFONT, std::string, LONG> narrowedFor_;
};

class ImagePeer final : public PaintedPeer {
 public:
  ImagePeer(Win32Application& app, Image& image)
      : PaintedPeer(app, image, Win32Application::kPaintedClass, 0), image_(image) {}

 private:
  void Paint(HDC dc, const RECT& area) override {
    FillRect(dc, &area, app_.Gdi().Brush(Background()));
    const Bitmap& picture = image_.Picture();
    if (image_.Stretch()) {
      DrawBitmap(dc, picture, 0, 0, area.right, area.bottom);
    } else {
      DrawBitmap(dc, picture, 0, 0, app_.Scaled(picture.width), app_.Scaled(picture.height));
    }
  }

  Image& image_;
};

}  // namespace

std::unique_ptr<Peer> MakeStaticPeer(Win32Application& app, Control& control) {
  switch (control.Kind()) {
    case ComponentKind::Panel:
      return std::make_unique<PanelPeer>(app, static_cast<Panel&>(control));
    case ComponentKind::GroupBox:
      return std::make_unique<GroupBoxPeer>(app, static_cast<GroupBox&>(control));
    case ComponentKind::Bevel:
      return std::make_unique<BevelPeer>(app, static_cast<Bevel&>(control));
    case ComponentKind::Label:
      return std::make_unique<LabelPeer>(app, static_cast<Label&>(control));
    case ComponentKind::Image:
      return std::make_unique<ImagePeer>(app, static_cast<Image&>(control));
    default:
      return nullptr;
  }
}

}  // namespace veltrane::widgets
