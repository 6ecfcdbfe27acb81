/*
 * Lays out the Info dialog once, in the constructor, at fixed positions: a bevelled panel with the
 * icon and two centred texts, and a button below it. Members are built in the order the class
 * declares them, so Panel1 has to stay ahead of the image and labels that take it as their parent.
 * A click on the button runs OKButtonClick, which closes the form.
 */
#include "ui/about_box.h"

#include <string>

#include "ui/glyphs.h"
#include "ui/product_name.h"

namespace veltrane {

TAboutBox::TAboutBox(widgets::Application& app)
    : widgets::Form(app, "AboutBox"),
      Panel1(*this, "Panel1"),
      Image1(Panel1, "Image1"),
      ProductName(Panel1, "ProductName"),
      Label1(Panel1, "Label1"),
      OKButton(*this, "OKButton") {
  namespace colors = widgets::colors;
  SetCaption("Info");
  SetClientSize(334, 139);
  SetBorderStyle(widgets::BorderStyle::Dialog);
  SetColor(colors::ButtonFace);
  SetFont(widgets::Font{});
  SetIcon(glyphs::ApplicationIcon());

  Panel1.SetBounds(2, 0, 331, 71);
  Panel1.SetBevels(widgets::BevelCut::Lowered, widgets::BevelCut::Raised);

  Image1.SetBounds(4, 4, 61, 63);
  Image1.SetPicture(glyphs::ApplicationIcon());
  // The icon comes as 32 x 32 pixels and is scaled to the larger 61 x 63 field.
  Image1.SetStretch(true);

  widgets::Font productFont;
  productFont.pixels = 19;
  productFont.color = colors::Red;
  ProductName.SetBounds(92, 4, 227, 25);
  ProductName.SetCaption(kProductName);
  ProductName.SetAlignment(widgets::Alignment::Center);
  ProductName.SetFont(productFont);

  widgets::Font noteFont;
  noteFont.color = colors::Black;
  Label1.SetBounds(98, 26, 229, 13);
  Label1.SetCaption("For Win9x/ME/NT4/2000 (TM)");
  Label1.SetAlignment(widgets::Alignment::Center);
  Label1.SetFont(noteFont);

  // Read as one sentence: a reader speaks a dialog's texts of three words or more as it comes
  // up, and "Veltrane 2.0.2" alone has two.
  ProductName.SetAccessibleName(std::string(kProductName) + ", " + Label1.Caption());
  // Its text is already part of ProductName's accessible name and would otherwise be offered
  // twice.
  Label1.SetAccessibleRole(widgets::AccessibleRole::Hidden);

  OKButton.SetBounds(2, 112, 329, 25);
  OKButton.SetCaption("&OK");
  OKButton.SetFont(widgets::Font{});
  OKButton.SetGlyph(glyphs::RedTick());
  OKButton.OnClick = [this] { OKButtonClick(); };
  SetDefaultButton(&OKButton);
  SetCancelButton(&OKButton);
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::OKButtonClick() {
  Close();
}

}  // namespace veltrane
