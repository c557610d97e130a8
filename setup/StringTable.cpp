/*
 * Serves the setup programs' texts from a table compiled into the program. One function derives
 * the language from the environment, the other looks up a number in a language it is given.
 * Neither calls the other, so a caller carries the language from the first to the second. Nothing
 * is cached: the environment is read, or the table searched, anew on each call.
 */
#include "setup/StringTable.h"

#include <cstdlib>
#include <cstring>

#include "setup/EmbeddedResources.h"

namespace setup {

namespace {

// One row of the table. Both texts have to be set, since a null pointer can't become the
// std::string that StringInLanguage returns.
struct Entry {
    // The number callers ask by. It has to be unique, as the lookup stops at the first row that
    // carries it and a second one would never be found. Some numbers come from the enums in the
    // header and others are written out in the rows, so a new one must be checked against both.
    int id;
    const char* english;
    const char* japanese;
};

// "%s", "%1", "%PRODUCT%" and the link element are filled in by the callers.
constexpr Entry kTable[] = {
    {199, "Back", "戻る"},
    {202, "Next", "次へ"},
    {206, "I agree to the terms of the License", "使用許諾契約の条件に同意します"},
    {207, "Quit", "終了"},
    {210, "Host Selection", "ホストの選択"},
    {215, "Choose Plug-in Path", "プラグインのパスを選択"},
    {216, "Install 32-bit Plug-In to:", "32-bit プラグインのインストール先:"},
    {217, "Install 64-bit Plug-In to:", "64-bit プラグインのインストール先:"},
    {219, "Browse...", "参照..."},
    {220, "Custom Install...", "カスタム インストール..."},
    {231, "Installation", "インストール"},
    {234, "File  operation error with file: %s", "ファイル操作エラー: %s"},
    {238, "License Agreement", "使用許諾契約"},
    {240, "Custom Installation", "カスタム インストール"},
    {241, "Error", "エラー"},
    {243, "Installer is Copying Files...", "インストーラーがファイルをコピーしています..."},
    {252, "Installing run-time components", "ランタイム コンポーネントのインストール中"},
    {253, "32-bit run-time components", "32-bit ランタイム コンポーネント"},
    {254, "64-bit run-time components", "64-bit ランタイム コンポーネント"},
    {256, "Are you sure you want to uninstall %s?", "%s をアンインストールしてもよろしいですか?"},
    {257, "Uninstall has completed. ", "アンインストールが完了しました。"},
    {259, "Do you want to continue installation?", "インストールを続行しますか?"},
    {260,
     "There was a problem installing your software. Please close all plug-in host applications "
     "and try again or <a href=\"https://www.velmora.com/support\">contact Velmora for "
     "technical support.</a>",
     "ソフトウェアのインストール中に問題が発生しました。プラグインのホスト アプリケーションを"
     "すべて終了してからもう一度お試しいただくか、<a href=\"https://www.velmora.com/support\">"
     "Velmora のテクニカル サポートにお問い合わせください。</a>"},
    {261,
     "You must be allowed to write the system-wide installation folders to install this "
     "software. Please run the installer as an administrator (for instance with sudo) and try "
     "again or <a href=\"https://www.velmora.com/support\">contact Velmora for technical "
     "support.</a>",
     "このソフトウェアをインストールするには、システム全体のインストール先フォルダーへの書き込み"
     "権限が必要です。管理者として (たとえば sudo で) インストーラーを実行してからもう一度お試し"
     "いただくか、<a href=\"https://www.velmora.com/support\">Velmora のテクニカル サポートに"
     "お問い合わせください。</a>"},
    {262, "Not an Administrator", "管理者ではありません"},
    {265, "Choose Shortcuts", "ショートカットの選択"},
    {267, "Create Start Menu Shortcut", "スタート メニューにショートカットを作成"},
    {268, "Create Quick Launch Shortcut", "クイック起動にショートカットを作成"},
    {269, "Create Desktop Shortcut", "デスクトップにショートカットを作成"},
    {273, "Install Complete", "インストール完了"},
    {274, "Finish", "完了"},
    {275, "https://www.velmora.com/help/%1/", "https://www.velmora.com/ja/help/%1/"},
    {276, "Show Online Help", "オンライン ヘルプを表示"},
    {302,
     "Uninstall cannot proceed without the rights to write the system-wide installation "
     "folders. Please run the uninstaller as an administrator (for instance with sudo) and try "
     "again",
     "システム全体のインストール先フォルダーへの書き込み権限がないため、アンインストールを続行"
     "できません。管理者として (たとえば sudo で) アンインストーラーを実行してからもう一度お試し"
     "ください"},
    {303, "Are you sure you want to uninstall %PRODUCT%?",
     "%PRODUCT% をアンインストールしてもよろしいですか?"},
    {304, "Uninstall Complete", "アンインストール完了"},
    {305, "Uninstall", "アンインストール"},
    {kTextZipCorrupt, "Zipfile is corrupt or not a zipfile",
     "ZIP ファイルが壊れているか、ZIP ファイルではありません"},
    {kTextCreateFailed, "Couldn't create/open file", "ファイルを作成または開けませんでした"},
    {kTextWriteFailed, "Error writing to file", "ファイルへの書き込みエラー"},
    {kTextReadFailed, "Error reading file", "ファイルの読み込みエラー"},
    {kTextNoMemory, "Failed to allocate memory", "メモリを確保できませんでした"},
    {kTextNotInZip, "File not found in the zipfile", "ZIP ファイル内にファイルが見つかりません"},
    {kTextNameOutside, "Entry name leads outside the target folder",
     "項目の名前がインストール先フォルダーの外を指しています"},
    {kTextRuntimeTimedOut, "The run-time check did not finish in time and was stopped",
     "ランタイムの確認が時間内に終わらなかったため、停止しました"},
    {kTextRuntimeFailed, "The run-time check failed", "ランタイムの確認に失敗しました"},
    {kTextRuntimeNotStarted, "The run-time check could not be started",
     "ランタイムの確認を開始できませんでした"},
    {kTextRuntimeLibraryMissing, "A library this program needs is missing: %s",
     "このプログラムに必要なライブラリがありません: %s"},
    {kTextSetupAlreadyRunning,
     "%s Installer is already running. Please finish or close that installation and try "
     "again.",
     "%s インストーラーは既に実行中です。そのインストールを完了するか閉じてから、もう一度"
     "お試しください。"},
    {kTextLinkInTheWay, "A symbolic link stands in the way, nothing is written through it: %s",
     "シンボリック リンクがあるため、その先には書き込みません: %s"},
    {kTextOutsideTheRoots, "The path lies outside the installation's folders: %s",
     "パスがインストール先のフォルダーの外にあります: %s"},
    // The settings viewer.
    {912, "Name", "名前"},
    {913, "Category", "カテゴリ"},
    {914, "Description", "説明"},
    {915, "%s is not a setting file that can be read", "%s は読み込める設定ファイルではありません"},
    {916, "Velmora Setting File", "Velmora 設定ファイル"},
    {917, "Open a setting file (.f1s) with this program",
     "設定ファイル (.f1s) をこのプログラムで開いてください"},
};

}  // namespace

// The first variable with a non-empty value decides, whatever that value is. With LC_ALL=C and
// LANG=ja_JP.UTF-8 the answer is English, because LC_ALL is met first and LANG is not looked at.
int UserResourceLanguage() {
    // This is the order of precedence gettext uses, so these texts follow the same variable as
    // those of other programs.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // A variable set to nothing counts as unset. Without the second test an empty LC_ALL would
        // end the search with English although LANG names a language.
        if (value != nullptr && *value != '\0') {
            // Only the first two characters are compared, so "ja", "ja_JP.UTF-8" and "ja:en" all
            // mean Japanese. LANGUAGE may hold a list, of which only the head counts: "en:ja"
            // gives English.
            return std::strncmp(value, "ja", 2) == 0 ? kLanguageJapanese : kLanguageEnglish;
        }
    }
    return kLanguageEnglish;
}

// Searches the table from the top and returns a copy of the text, with its placeholders still in
// it.
std::string StringInLanguage(int id, int language) {
    for (const Entry& entry : kTable) {
        if (entry.id == id) {
            // Any value other than kLanguageJapanese selects English, so an unexpected language
            // still yields a readable text.
            return language == kLanguageJapanese ? entry.japanese : entry.english;
        }
    }
    // An unknown number raises no error; the caller gets an empty text and has to expect one.
    return {};
}

}  // namespace setup
