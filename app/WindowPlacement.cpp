/*
 * Carries the main window's position, size and maximized state from one run to the next through a
 * small ini file. Restoring reads five numbers, fits the rectangle to the screens present now and
 * applies it; remembering writes the same five back. An empty path means there is no file: loading
 * then yields nothing and saving returns false.
 */
#include "app/WindowPlacement.h"

#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <charconv>
#include <filesystem>

namespace {

constexpr const char* Section = "Window";
// So much of the window must lie on a screen for the user to grab it and pull it back.
constexpr int GraspWidth = 100;
constexpr int GraspHeight = 30;

// A missing key reads as empty text and gives nullopt. The whole text must be one int that fits:
// "462" passes, "462px" and "99999999999" do not.
std::optional<int> Number(const std::string& Path, const char* Key) {
    const std::string text = GetPrivateProfileString(Section, Key, "", 64, Path);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::string WindowPlacementPath() {
    // Beside the registry file, in the user's configuration folder.
    const std::string registry = TRegistryFile::DefaultPath();
    const std::size_t slash = registry.rfind('/');
    return slash == std::string::npos ? std::string() : registry.substr(0, slash) + "/window.ini";
}

std::optional<TWindowPlacement> LoadWindowPlacement(const std::string& Path) {
    if (Path.empty())
        return std::nullopt;
    const auto left = Number(Path, "Left");
    const auto top = Number(Path, "Top");
    const auto width = Number(Path, "Width");
    const auto height = Number(Path, "Height");
    const auto maximized = Number(Path, "Maximized");
    if (!left || !top || !width || !height || !maximized)
        return std::nullopt;
    return TWindowPlacement{QRect(*left, *top, *width, *height), *maximized != 0};
}

bool SaveWindowPlacement(const std::string& Path, const TWindowPlacement& Placement) {
    if (Path.empty())
        return false;
    const QRect& g = Placement.Geometry;
    std::string text;
    const std::pair<const char*, int> values[] = {{"Left", g.x()},
                                                  {"Top", g.y()},
                                                  {"Width", g.width()},
                                                  {"Height", g.height()},
                                                  {"Maximized", Placement.Maximized ? 1 : 0}};
    // The text starts empty, so the file is written whole and keeps nothing else it held.
    for (const auto& [key, value] : values)
        text = IniWriteValue(text, Section, key, std::to_string(value)).value_or(text);
    std::error_code error;
    // An error here is not checked, since the write below then fails and returns false.
    std::filesystem::create_directories(std::filesystem::path(Path).parent_path(), error);
    try {
        WriteFileAtomically(Path, text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

QRect PlaceWindow(const QRect& Saved, const QSize& Minimum, const QList<QRect>& Screens) {
    QRect placed(Saved.topLeft(), Saved.size().expandedTo(Minimum));
    for (const QRect& screen : Screens) {
        // One screen alone must show enough; parts on two screens are not added up. On a 1920 by
        // 1080 screen at 0,0, a window 462 wide with Left=1850 shows 70 pixels, under 100, and is
        // moved.
        const QRect seen = placed.intersected(screen);
        if (seen.width() >= GraspWidth && seen.height() >= GraspHeight)
            return placed;
    }
    if (!Screens.isEmpty())
        placed.moveTopLeft(Screens.front().topLeft());
    return placed;
}

void RestoreWindowPlacement(QWidget& Window, const std::string& Path) {
    const auto placement = LoadWindowPlacement(Path);
    if (!placement)
        return;
    QList<QRect> screens;
    // The primary screen goes first because PlaceWindow falls back to the first in the list.
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        screens << primary->availableGeometry();
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            screens << screen->availableGeometry();
    // Set before maximizing, so that the window has this size to return to.
    Window.setGeometry(PlaceWindow(placement->Geometry, Window.minimumSize(), screens));
    if (placement->Maximized)
        Window.setWindowState(Window.windowState() | Qt::WindowMaximized);
}

void RememberWindowPlacement(const QWidget& Window, const std::string& Path) {
    // While maximized, geometry() would give the enlarged rectangle, so the normal one is saved
    // instead.
    const QRect normal = Window.isMaximized() ? Window.normalGeometry() : Window.geometry();
    (void)SaveWindowPlacement(Path, {normal, Window.isMaximized()});
}
