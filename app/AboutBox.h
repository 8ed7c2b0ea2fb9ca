#pragma once

// The About box: the program's title and version, the maker's credit, and three links (a mail
// to the maker, the donation page, the maker's other free programs). A click anywhere else on
// it closes it.

#include "core/ProgramInfo.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <functional>
#include <string>
#include <string_view>

class QMouseEvent;

// The maker's addresses; the hosts are reserved example names.
inline constexpr const char* MakerMailAddress = "mosswick@example.org";
inline constexpr const char* MakerMailSubject = "?subject=from 'Mosswick' freeware...";
inline constexpr const char* DonationPage = "https://www.example.org/software/donation.htm";
inline constexpr const char* FreewarePage = ProgramPage;

// "   (v" the four numbers of Version ("%d.%d.%d.%d", each an unsigned 16-bit number) ")", or
// empty text when Version is not four such numbers.
std::string GetVersionText(std::string_view Version = MOSSWICK_VERSION);

// A label that reports a click of the left button on itself.
class TClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    std::function<void()> OnClick;

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    bool FPressed = false;
};

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    // Owner keeps the box until the program ends, unless a click closes and releases it.
    explicit TAboutBox(QWidget* Owner);

    void SetUpControls();
    void CloseByClick();
    void WriteToMaker();
    void OpenDonationPage();
    void OpenFreewarePage();

    TClickLabel* ProgramImage;
    TClickLabel* ByLabel;
    TClickLabel* MakerLabel;
    TClickLabel* InviteLine;
    TClickLabel* MailLink;
    TClickLabel* DonateLine;
    TClickLabel* DonateLink;
    TClickLabel* FreewareLine;
    TClickLabel* FreewareLink;
    TClickLabel* FreewareTail;

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    bool FPressed = false;
};

// The About box made last; nil once it has been released.
extern QPointer<TAboutBox> AboutBox;
