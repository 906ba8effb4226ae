// The theme: one application style sheet gives every screen its colours, in Arabic (right to left) and English.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include "tests/ui/ui_fixture.hpp"
#include "ui/shell/login_screen.hpp"
#include "ui/shell/main_layout.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"

using namespace orvessa;
using namespace orvessa::testing;

namespace {

const ui::ThemeColours& colours() { return ui::theme_colours(); }

// The colour the window paints at `point` of `widget` (the widget's own coordinates).
// Lays out the widgets made since the last turn of the event loop and deletes the ones they replaced, so
// that a lookup by name finds the widget on show.
void settle() {
    // processEvents called outside a running event loop leaves deleteLater() requests waiting, so
    // they are sent explicitly, with nullptr meaning for all receivers. The last turn handles what
    // the deletions themselves post, such as new layout requests.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Grabs the whole top-level window rather than the widget alone, so a translucent background comes
// out mixed with what lies under it. The mapped point is used directly as an image pixel, which
// holds at a device pixel ratio of 1.
QColor painted(QWidget* widget, QPoint point) {
    QWidget* top = widget->window();
    QImage image = top->grab().toImage();
    return image.pixelColor(widget->mapTo(top, point));
}

// A point inside a widget's background, clear of its text and of its rounded corners.
QPoint beside_text(QWidget* widget) { return {2, widget->height() / 2}; }
// One pixel below the top edge at half the width. This suits chips and bars whose text may begin
// close to the left edge, where beside_text would risk hitting a letter.
QPoint above_text(QWidget* widget) { return {widget->width() / 2, 1}; }

// `over` drawn with its alpha on top of the opaque `under`.
QColor blended(const QColor& over, const QColor& under) {
    // Each channel moves from the lower colour towards the upper one by the alpha. With alpha
    // 0.25, 200 over 100 gives 100 + 100 * 0.25 = 125.
    double a = over.alphaF();
    auto mix = [a](int top, int bottom) { return static_cast<int>(std::lround(bottom + (top - bottom) * a)); };
    return QColor(mix(over.red(), under.red()), mix(over.green(), under.green()), mix(over.blue(), under.blue()));
}

::testing::AssertionResult close_to(const QColor& actual, const QColor& expected) {
    // The largest difference of the three channels decides, and up to 2 is accepted because
    // blending rounds. #102030 against #122130 differs by 2, 1 and 0 and passes; a difference of 3
    // in one channel fails.
    int off = std::max({std::abs(actual.red() - expected.red()), std::abs(actual.green() - expected.green()),
                        std::abs(actual.blue() - expected.blue())});
    if (off <= 2) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.name().toStdString() << " is not " << expected.name().toStdString();
}

// Widgets that carry their own style sheet instead of taking their look from the theme.
std::vector<std::string> self_styled(QWidget* root) {
    // Collects entries such as "QLabel#title" so that a failed comparison names the offending
    // widgets. The search goes through all descendants but does not include the root itself.
    std::vector<std::string> found;
    for (QWidget* widget : root->findChildren<QWidget*>())
        if (!widget->styleSheet().isEmpty())
            found.push_back(widget->metaObject()->className() + std::string("#") + widget->objectName().toStdString());
    return found;
}

class ThemeTest : public ShellTest {
protected:
    // Does nothing when the message is not on show. Left open, the dialog would remain a child of
    // the window during the colour checks.
    void close_founder_message() {
        if (auto* dialog = window->findChild<QDialog*>("founder_message")) dialog->reject();
    }
};

}  // namespace

TEST(ThemeStyleSheet, NamesOnlyKnownColoursAndWritesTranslucentOnesWithAFractionalAlpha) {
    QString sheet = ui::application_style_sheet();
    EXPECT_FALSE(sheet.contains('@')) << "a colour name was left unfilled";
    // The rule is compared as exact text, spaces included, with the colour in the #rrggbb form
    // that QColor::name() gives.
    EXPECT_TRUE(sheet.contains("QFrame#sidebar { background: " + colours().brand_dark.name() + "; }"));

    // The fourth group is the alpha. One written on the 0 to 255 scale, such as 38, would still
    // match the pattern and then fail the upper bound below.
    static const QRegularExpression translucent(R"(rgba\((\d+), (\d+), (\d+), ([0-9.]+)\))");
    int seen = 0;
    for (auto matches = translucent.globalMatch(sheet); matches.hasNext(); ++seen) {
        QRegularExpressionMatch match = matches.next();
        double alpha = match.captured(4).toDouble();
        EXPECT_GT(alpha, 0.0) << match.captured(0).toStdString();
        EXPECT_LT(alpha, 1.0) << match.captured(0).toStdString();
    }
    // Without a match the loop would check nothing and pass, so at least one translucent colour
    // must have been found.
    EXPECT_GT(seen, 0);
}

TEST_F(ThemeTest, NoScreenOfSetupLoginOrTheMainWindowWritesItsOwnStyleSheet) {
    // The window opens before the first run is finished, which is what leads to the setup screen.
    // The other tests here finish it first.
    open_window();
    ASSERT_EQ(window->route(), "/setup");
    EXPECT_EQ(self_styled(window.get()), std::vector<std::string>{});

    finish_first_run();
    window->go("/login");
    ASSERT_EQ(window->route(), "/login");
    // The snack bar is shown first so that its widget exists when the tree is searched.
    ui::show_snack(window.get(), "shown once", ui::SnackKind::Warning);
    EXPECT_EQ(self_styled(window.get()), std::vector<std::string>{});

    login("admin", "s3cret-Admin");
    EXPECT_EQ(self_styled(window.get()), std::vector<std::string>{});  // the founder message included
}

TEST_F(ThemeTest, TheSnackBarTakesTheColourOfEachKindInTurn) {
    finish_first_run();
    open_window();
    // Success stands at both ends, so a bar that keeps the look of an earlier kind is caught when
    // it has to change back as well.
    const std::pair<ui::SnackKind, QColor> kinds[] = {{ui::SnackKind::Success, colours().success},
                                                      {ui::SnackKind::Failure, colours().danger},
                                                      {ui::SnackKind::Warning, colours().warning},
                                                      {ui::SnackKind::Info, colours().info},
                                                      {ui::SnackKind::Success, colours().success}};
    for (const auto& [kind, colour] : kinds) {
        ui::show_snack(window.get(), "message", kind);
        settle();
        // The bar is fetched anew for each kind, after settle() has applied the new look and
        // removed anything that was replaced.
        ui::SnackBar& bar = ui::snack_bar_for(window.get());
        EXPECT_EQ(painted(&bar, above_text(&bar)).name(), colour.name()) << static_cast<int>(kind);
    }
}

TEST_F(ThemeTest, TheButtonOfTheActiveLanguageIsTheHighlightedOneInEitherDirection) {
    finish_first_run();
    open_window();
    settle();
    auto* arabic = find<QPushButton>("quick_ar");
    auto* english = find<QPushButton>("quick_en");
    auto* login_button = find<QPushButton>("login_button");
    // Arabic is the language at the start, so its button has the accent and the English one the
    // pale wash. The login button is a fixed reference that does not depend on the language.
    EXPECT_EQ(painted(arabic, beside_text(arabic)).name(), colours().accent.name());
    EXPECT_EQ(painted(english, beside_text(english)).name(), colours().accent_wash.name());
    EXPECT_EQ(painted(login_button, beside_text(login_button)).name(), colours().accent.name());

    // The button pointers found above are used again after the switch, so change_language must
    // restyle and retranslate the existing widgets. Rebuilding the screen would leave those
    // pointers dangling.
    qobject_cast<ui::LoginScreen*>(window->view())->change_language("en");
    settle();
    EXPECT_EQ(window->view()->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(painted(arabic, beside_text(arabic)).name(), colours().accent_wash.name());
    EXPECT_EQ(painted(english, beside_text(english)).name(), colours().accent.name());
}

// The fixture already derives from a test class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second test base.
class ThemedMainWindowTest : public ThemeTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ThemedMainWindowTest, SidebarHeaderAndChipsKeepTheirColours) {
    // The language is stored before the window opens, so the whole interface is built in it from
    // the start.
    db->set_setting("language", GetParam());
    finish_first_run();
    open_window();
    login("admin", "s3cret-Admin");
    close_founder_message();
    settle();
    bool arabic = std::string(GetParam()) == "ar";
    EXPECT_EQ(QApplication::layoutDirection(), arabic ? Qt::RightToLeft : Qt::LeftToRight);

    auto* sidebar = find<QWidget>("sidebar");
    EXPECT_EQ(painted(sidebar, beside_text(sidebar)).name(), colours().brand_dark.name());
    // The sidebar is on the reading side: right in Arabic, left in English.
    QPoint sidebar_left = sidebar->mapTo(window.get(), QPoint(0, 0));
    // Both sides are booleans, so one line covers both languages. In a window 1400 wide, a 240
    // wide sidebar starts at 1160 in Arabic, past the middle at 700, and at 0 in English.
    EXPECT_EQ(sidebar_left.x() > window->width() / 2, arabic);

    auto* current = find<QWidget>("menu_dashboard");
    auto* other = find<QWidget>("menu_pos");
    // The current entry's colour is translucent, so what shows is its mix with the sidebar,
    // compared with a small tolerance. Other entries show the plain sidebar colour and must match
    // exactly.
    EXPECT_TRUE(close_to(painted(current, beside_text(current)), blended(colours().sidebar_current, colours().brand_dark)));
    EXPECT_EQ(painted(other, beside_text(other)).name(), colours().brand_dark.name());

    auto* header = find<QWidget>("header");
    // The corner pixel is clear of the title and the chips, so it shows the header's own
    // background.
    EXPECT_EQ(painted(header, QPoint(1, 1)).name(), colours().card.name());
    for (const char* chip : {"currency_chip", "date_chip"}) {
        auto* label = find<QWidget>(chip);
        EXPECT_EQ(painted(label, above_text(label)).name(), colours().accent_wash.name()) << chip;
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, ThemedMainWindowTest, ::testing::Values("ar", "en"));

TEST_F(ThemeTest, TheHeaderTitleShrinksWithTheLayout) {
    finish_first_run();
    open_window();
    login("admin", "s3cret-Admin");
    close_founder_message();
    auto* title = find<QLabel>("header_title");
    // Pairs of window width and expected title size. The first width comes back at the end to show
    // that the title grows again and does not only shrink.
    const std::pair<int, int> widths_and_sizes[] = {{1400, 22}, {1300, 20}, {1050, 18}, {1400, 22}};
    for (const auto& [width, size] : widths_and_sizes) {
        window->resize(width, 820);
        QCoreApplication::processEvents();
        // pixelSize() gives -1 for a font set in points, so this also requires the size to be set
        // in pixels.
        EXPECT_EQ(title->font().pixelSize(), size) << width;
    }
}
