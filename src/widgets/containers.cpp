/*
 * Implements the panels, group boxes, bevels, labels and images that a form is laid out with.
 * Construction goes through Control, which enters the object in its parent's child list, and then
 * attaches the peer. Setters return early on an equal value; otherwise they store first and report
 * second, because Changed carries only the property and the peer has to fetch the value from the
 * component.
 */
#include "widgets/bevel.h"
#include "widgets/group_box.h"
#include "widgets/image.h"
#include "widgets/label.h"
#include "widgets/panel.h"

namespace veltrane::widgets {

Panel::Panel(Container& parent, std::string name)
    : Container(parent, std::move(name), ComponentKind::Panel) {
  AttachPeer();
}

Panel::~Panel() = default;

void Panel::SetBevels(BevelCut outer, BevelCut inner) {
  // Both cuts are compared together, so changing the two at once costs the peer one report, not
  // two.
  if (outer_ == outer && inner_ == inner) return;
  outer_ = outer;
  inner_ = inner;
  Changed(Property::Bevel);
}

GroupBox::GroupBox(Container& parent, std::string name)
    : Container(parent, std::move(name), ComponentKind::GroupBox) {
  AttachPeer();
}

GroupBox::~GroupBox() = default;

void GroupBox::SetCaption(std::string caption) {
  if (caption_ == caption) return;
  caption_ = std::move(caption);
  Changed(Property::Caption);
}

Bevel::Bevel(Container& parent, std::string name)
    : Control(parent, std::move(name), ComponentKind::Bevel) {
  AttachPeer();
}

Bevel::~Bevel() = default;

void Bevel::SetCut(BevelCut cut) {
  if (cut_ == cut) return;
  cut_ = cut;
  Changed(Property::Bevel);
}

Label::Label(Container& parent, std::string name)
    : Control(parent, std::move(name), ComponentKind::Label) {
  AttachPeer();
}

Label::~Label() = default;

void Label::SetCaption(std::string caption) {
  if (caption_ == caption) return;
  caption_ = std::move(caption);
  Changed(Property::Caption);
}

void Label::SetAlignment(Alignment alignment) {
  if (alignment_ == alignment) return;
  alignment_ = alignment;
  Changed(Property::Alignment);
}

Image::Image(Container& parent, std::string name)
    : Control(parent, std::move(name), ComponentKind::Image) {
  AttachPeer();
}

Image::~Image() = default;

void Image::SetPicture(const Bitmap& picture) {
  if (picture_ == picture) return;
  picture_ = picture;
  Changed(Property::Picture);
}

void Image::SetStretch(bool stretch) {
  if (stretch_ == stretch) return;
  stretch_ = stretch;
  // Shares Property::Picture with SetPicture, so a peer cannot tell from the report which of the
  // two changed.
  Changed(Property::Picture);
}

}  // namespace veltrane::widgets
