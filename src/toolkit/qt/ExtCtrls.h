// How the controls of toolkit/ExtCtrls.h are shown by Qt: bevelled panels and pictures.
#pragma once

#include "toolkit/ExtCtrls.h"
#include "toolkit/qt/Controls.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>

namespace toolkit {

// A panel drawn with an outer and an inner bevel, each 1 pixel wide: "bvLowered" is dark
// at its top and left edges, "bvRaised" at its bottom and right, "bvNone" is not drawn.
// A 2-pixel-high panel with a lowered outer bevel is an etched rule.
class TPanelPeer : public QFrame, public TControlPeer {
    Q_OBJECT
    Q_PROPERTY(QString BevelOuter READ BevelOuter WRITE SetBevelOuter)
    Q_PROPERTY(QString BevelInner READ BevelInner WRITE SetBevelInner)
public:
    explicit TPanelPeer(QWidget *parent = nullptr);
    QWidget *Widget() override { return this; }

    QString BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(const QString &bevel);
    QString BevelInner() const { return bevelInner_; }
    void SetBevelInner(const QString &bevel);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString bevelOuter_ = QStringLiteral("bvRaised");
    QString bevelInner_ = QStringLiteral("bvNone");
};

// A picture of the executable, named by Picture; when Transparent, its pixels of the colour
// of its bottom-left pixel are not drawn. With AutoSize it takes the picture's size.
class TImagePeer : public QLabel, public TControlPeer {
    Q_OBJECT
    Q_PROPERTY(QString Picture READ Picture WRITE SetPicture)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
public:
    explicit TImagePeer(QWidget *parent = nullptr);
    QWidget *Widget() override { return this; }

    QString Picture() const { return pictureName_; }
    void SetPicture(const QString &name);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);

private:
    void Show();

    QString pictureName_;
    QPixmap picture_;
    bool transparent_ = false;
    bool autoSize_ = false;
};

} // namespace toolkit
