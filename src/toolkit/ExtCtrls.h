// Decorative controls of the descriptions: bevelled panels and pictures.
#pragma once

#include "toolkit/Controls.h"

namespace toolkit {

class TPanelPeer;
class TImagePeer;

// A panel drawn with an outer and an inner bevel, each 1 pixel wide: "bvLowered" is dark
// at its top and left edges, "bvRaised" at its bottom and right, "bvNone" is not drawn.
// A 2-pixel-high panel with a lowered outer bevel is an etched rule.
class TPanel : public TControl {
public:
    explicit TPanel(TPanelPeer *peer);
    TPanelPeer *Peer() const;
};

// A picture of the executable, named by Picture; when Transparent, its pixels of the colour
// of its bottom-left pixel are not drawn. With AutoSize it takes the picture's size.
class TImage : public TControl {
public:
    explicit TImage(TImagePeer *peer);
    TImagePeer *Peer() const;
};

} // namespace toolkit
