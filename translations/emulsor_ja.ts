<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en">
<context>
    <name>AboutBox</name>
    <message>
        <location filename="../services/AboutBox.cpp" line="+73"/>
        <source>Product Version: &lt;b&gt;</source>
        <translation>製品バージョン: &lt;b&gt;</translation>
    </message>
    <message>
        <location line="+1"/>
        <source> x64</source>
        <translation> x64</translation>
    </message>
    <message>
        <location line="+0"/>
        <source> Release</source>
        <translation> リリース版</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Qt Version: &lt;b&gt;%1&lt;/b&gt;</source>
        <translation>Qt バージョン: &lt;b&gt;%1&lt;/b&gt;</translation>
    </message>
</context>
<context>
    <name>AssertionDialog</name>
    <message>
        <location filename="../system/Assertions.cpp" line="+114"/>
        <source>Assertion failed on line %1 in file %2 (function %3).</source>
        <translation>アサーションに失敗しました: ファイル %2 の %1 行目 (関数 %3)。</translation>
    </message>
    <message>
        <location line="+29"/>
        <source>Continue viewing failed assertions?</source>
        <translation>失敗したアサーションの表示を続けますか?</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Debugger</source>
        <translation>デバッガー</translation>
    </message>
</context>
<context>
    <name>BaseGraphicsApplication</name>
    <message>
        <location filename="../system/ProductInfo.cpp" line="+14"/>
        <source>Emulsor</source>
        <translation>Emulsor</translation>
    </message>
    <message>
        <location line="+30"/>
        <source>https://www.velmora.example/docs/emulsor/</source>
        <translation>https://www.velmora.example/docs/emulsor/</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Copyright %1. All rights reserved. %2 and the %1 logo are trademarks of %1.</source>
        <translation>Copyright %1. All rights reserved. %2 および %1 のロゴは %1 の商標です。</translation>
    </message>
    <message>
        <location filename="../model/SettingNames.cpp" line="+16"/>
        <source>Neutral (B&amp;W)</source>
        <translation>ニュートラル (白黒)</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Neutral</source>
        <translation>ニュートラル</translation>
    </message>
</context>
<context>
    <name>ColorControl</name>
    <message>
        <location filename="../controls/ColorControl.cpp" line="+161"/>
        <source>Eyedropper</source>
        <translation>スポイト</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Foreground Color</source>
        <translation>描画色</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Background Color</source>
        <translation>背景色</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Black</source>
        <translation>黒</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>White</source>
        <translation>白</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>History %1</source>
        <translation>履歴 %1</translation>
    </message>
</context>
<context>
    <name>ColorConverterControl</name>
    <message>
        <location filename="../controls/ColorConverterControl.cpp" line="+10"/>
        <source>Reds</source>
        <translation>レッド系</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Yellows</source>
        <translation>イエロー系</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Greens</source>
        <translation>グリーン系</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Cyans</source>
        <translation>シアン系</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Blues</source>
        <translation>ブルー系</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Magentas</source>
        <translation>マゼンタ系</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Percent of the red channel to mix into the result</source>
        <translation>結果に混ぜるレッドチャンネルの割合 (%)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Percent of the yellow channel to mix into the result</source>
        <translation>結果に混ぜるイエローチャンネルの割合 (%)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Percent of the green channel to mix into the result</source>
        <translation>結果に混ぜるグリーンチャンネルの割合 (%)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Percent of the cyan channel to mix into the result</source>
        <translation>結果に混ぜるシアンチャンネルの割合 (%)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Percent of the blue channel to mix into the result</source>
        <translation>結果に混ぜるブルーチャンネルの割合 (%)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Percent of the magenta channel to mix into the result</source>
        <translation>結果に混ぜるマゼンタチャンネルの割合 (%)</translation>
    </message>
</context>
<context>
    <name>EditSettingsDlg</name>
    <message>
        <location filename="../presets/EditSettingsDlg.cpp" line="+24"/>
        <source>Recently Used</source>
        <translation>最近使用した項目</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Preset Name:    </source>
        <translation>プリセット名:    </translation>
    </message>
    <message>
        <location line="+2"/>
        <source>You can edit the preset name here.</source>
        <translation>ここでプリセット名を編集できます。</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Category</source>
        <translation>カテゴリー</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>You can change the category using these controls. You can use one of the existing categories or create a new one.</source>
        <translation>カテゴリーを変更できます。既存のカテゴリーを選ぶか、新しいカテゴリーを作成してください。</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Existing</source>
        <translation>既存</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>New</source>
        <translation>新規</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Description:     </source>
        <translation>説明:     </translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Enter the description of your preset here. It will be displayed as a tooltip
when you hover your mouse over the preset.</source>
        <translation>プリセットの説明を入力してください。プリセットにマウスポインターを重ねると
ツールチップとして表示されます。</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Close the dialog and apply changes</source>
        <translation>変更を適用してダイアログを閉じます</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Close the dialog and discard changes</source>
        <translation>変更を破棄してダイアログを閉じます</translation>
    </message>
    <message>
        <location line="+42"/>
        <source>My Presets</source>
        <translation>マイプリセット</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Preset Properties</source>
        <translation>プリセットのプロパティ</translation>
    </message>
    <message>
        <location line="+30"/>
        <source>The Name cannot be empty</source>
        <translation>名前を入力してください</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The Category name cannot be empty</source>
        <translation>カテゴリー名を入力してください</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>is a protected category and cannot be used.</source>
        <translation>は保護されたカテゴリーのため使用できません。</translation>
    </message>
    <message>
        <location line="+37"/>
        <source> &apos;%1&apos; already exists. Would you like to replace it? This operation cannot be undone</source>
        <translation> 「%1」は既に存在します。置き換えますか? この操作は元に戻せません</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>The file &apos;%1&apos; could not be deleted.
 Please make sure it is writable and that is not opened by another process.</source>
        <translation>ファイル「%1」を削除できませんでした。
書き込み可能で、ほかのプロセスで開かれていないことを確認してください。</translation>
    </message>
</context>
<context>
    <name>FilterWindow</name>
    <message>
        <location filename="../preview/PreviewMessage.cpp" line="+25"/>
        <source>The filter ran out of available memory while rendering the preview image.</source>
        <translation>プレビュー画像の描画中にメモリーが不足しました。</translation>
    </message>
</context>
<context>
    <name>ImageIO</name>
    <message>
        <location filename="../imaging/io/ImageIOFiles.cpp" line="+170"/>
        <source>Cannot create filestream. Error code: %1.</source>
        <translation>ファイルストリームを作成できません。エラーコード: %1。</translation>
    </message>
    <message>
        <location line="+39"/>
        <source>Cannot initialize filestream. Error code: %1.</source>
        <translation>ファイルストリームを初期化できません。エラーコード: %1。</translation>
    </message>
    <message>
        <location filename="../imaging/io/JpegCodec.cpp" line="+421"/>
        <location filename="../imaging/io/TiffCodec.cpp" line="+433"/>
        <source>Cannot write pixels. Error code: %1.</source>
        <translation>ピクセルを書き込めません。エラーコード: %1。</translation>
    </message>
    <message>
        <location line="+1"/>
        <location filename="../imaging/io/TiffCodec.cpp" line="+2"/>
        <source>Cannot commit frame. Error code: %1.</source>
        <translation>フレームを確定できません。エラーコード: %1。</translation>
    </message>
    <message>
        <location filename="../imaging/io/TiffCodec.cpp" line="-7"/>
        <source>Cannot initialize encoder. Error code: %1.</source>
        <translation>エンコーダーを初期化できません。エラーコード: %1。</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Cannot write property bag for TIFF. Error code: %1.</source>
        <translation>TIFF のプロパティを書き込めません。エラーコード: %1。</translation>
    </message>
</context>
<context>
    <name>MultipleThumbnailsWidget</name>
    <message>
        <location filename="../preview/MultipleThumbnailsWidget.cpp" line="+407"/>
        <source>Remove Image(s)</source>
        <translation>一覧から削除</translation>
    </message>
</context>
<context>
    <name>PaneAutoHide</name>
    <message>
        <location filename="../preview/PaneAutoHide.cpp" line="+142"/>
        <source>Click to un-dock the pane. This will make the central preview bigger. You can bring back the pane by hovering the mouse pointer over this area.</source>
        <translation>クリックするとパネルを自動的に隠し、中央のプレビューを広く表示します。この部分にマウスポインターを重ねるとパネルが再び表示されます。</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>Click to dock the pane. This will make the controls visible all the time.</source>
        <translation>クリックするとパネルを固定し、コントロールを常に表示します。</translation>
    </message>
</context>
<context>
    <name>PlaceholderWindow</name>
    <message>
        <location filename="../app/PlaceholderWindow.cpp" line="+52"/>
        <source>Open...</source>
        <translation>開く...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>Open Images</source>
        <translation>画像を開く</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Images (*.jpg *.jpeg *.tif *.tiff)</source>
        <translation>画像 (*.jpg *.jpeg *.tif *.tiff)</translation>
    </message>
    <message>
        <location line="+30"/>
        <source>No image</source>
        <translation>画像がありません</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>The image cannot be shown.</source>
        <translation>画像を表示できません。</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Ran out of memory showing the image.</source>
        <translation>画像の表示中にメモリーが不足しました。</translation>
    </message>
</context>
<context>
    <name>QDialog</name>
    <message>
        <location filename="../services/AnalyticsConsent.cpp" line="+101"/>
        <source>Accept</source>
        <translation>同意する</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Decline</source>
        <translation>同意しない</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <location filename="../imaging/io/ImageIOException.cpp" line="+8"/>
        <source>Unsupported image format.</source>
        <translation>この画像形式には対応していません。</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Error reading image. Another process may be working on the image.</source>
        <translation>画像の読み込み中にエラーが発生しました。ほかのプロセスがこの画像を使用している可能性があります。</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Image IO Error.</source>
        <translation>画像の入出力エラーです。</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The image may be corrupt.</source>
        <translation>画像が破損している可能性があります。</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Only 3 channel RGB images are supported.</source>
        <translation>3 チャンネルの RGB 画像にのみ対応しています。</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Unsupported bit depth.</source>
        <translation>このビット深度には対応していません。</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Image Compression not supported on this version of Windows. Please update WIC library</source>
        <translation>この圧縮形式はお使いの Windows のバージョンでは対応していません。WIC ライブラリを更新してください</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Unable to write image. Please make sure it is not open in another application. %1</source>
        <translation>画像を書き込めません。ほかのアプリケーションで開かれていないことを確認してください。%1</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>General ImageIO error.</source>
        <translation>画像の入出力で一般エラーが発生しました。</translation>
    </message>
    <message>
        <location filename="../model/EmulsorFilter.cpp" line="+397"/>
        <source>Upgraded</source>
        <translation>アップグレード済み</translation>
    </message>
    <message>
        <location filename="../model/Filter.cpp" line="+76"/>
        <source>keyid &quot;%1&quot; was not a number
</source>
        <translation>キー ID「%1」が数値ではありません
</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>keyid %1 does not exist in the new settings
</source>
        <translation>キー ID %1 は新しい設定にありません
</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>There were no characters for keyid &quot;%1&quot; 
</source>
        <translation>キー ID「%1」の文字がありません
</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>could not convert &quot;%1&quot; to int for key %2
</source>
        <translation>キー %2 の「%1」を整数に変換できませんでした
</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>could not convert &quot;%1&quot; to double for key %2
</source>
        <translation>キー %2 の「%1」を実数に変換できませんでした
</translation>
    </message>
    <message>
        <location line="+97"/>
        <source> (modified)</source>
        <translation> (変更あり)</translation>
    </message>
    <message>
        <location line="+117"/>
        <source>Error found while trying to read setting
</source>
        <translation>設定の読み込み中にエラーが見つかりました
</translation>
    </message>
    <message>
        <location filename="../render/PreviewTile.cpp" line="+56"/>
        <source>A general error occurred during previewing.  Restarting the application may fix the problem.</source>
        <translation>プレビュー中にエラーが発生しました。アプリケーションを再起動すると解決する場合があります。</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The filter ran out of available memory while rendering the preview image.</source>
        <translation>プレビュー画像の描画中にメモリーが不足しました。</translation>
    </message>
    <message>
        <location filename="../render/Renderer.cpp" line="+88"/>
        <source>Unable to render &apos;%1&apos;: the setting has no known filter mode.
</source>
        <translation>「%1」を処理できません: 設定のフィルターモードが不明です。
</translation>
    </message>
    <message>
        <location line="+72"/>
        <source>Unable to load &apos;%1&apos;: %2
</source>
        <translation>「%1」を読み込めません: %2
</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Unable to load &apos;%1&apos;: Ran out of memory.
</source>
        <translation>「%1」を読み込めません: メモリーが不足しました。
</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Unable to load &apos;%1&apos;. Please verify that it is a valid TIFF image.
</source>
        <translation>「%1」を読み込めません。有効な TIFF 画像か確認してください。
</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>Unable to save &apos;%1&apos;: %2
</source>
        <translation>「%1」を保存できません: %2
</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Unable to save &apos;%1&apos;: Ran out of memory.
</source>
        <translation>「%1」を保存できません: メモリーが不足しました。
</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Unable to save &apos;%1&apos;. Please verify that it is a valid TIFF image.</source>
        <translation>「%1」を保存できません。有効な TIFF 画像か確認してください。</translation>
    </message>
    <message>
        <location filename="../app/MessageBoxPrompt.cpp" line="+33"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>RandomSeedControl</name>
    <message>
        <location filename="../controls/RandomSeedControl.cpp" line="+12"/>
        <source>Random Seed</source>
        <translation>乱数シード</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Controls the random aspect of the filter</source>
        <translation>フィルターのランダムな要素を変えます</translation>
    </message>
</context>
<context>
    <name>RemoteHostAdapter</name>
    <message>
        <location filename="../hostlink/RemoteHostAdapter.cpp" line="+141"/>
        <source>An unexpected error has occurred.  The filter will now exit.</source>
        <translation>予期しないエラーが発生しました。フィルターを終了します。</translation>
    </message>
    <message>
        <location line="+47"/>
        <source>The image could not be read from the image editor.</source>
        <translation>画像編集ソフトから画像を読み込めませんでした。</translation>
    </message>
</context>
<context>
    <name>SaveDialog</name>
    <message>
        <location filename="../preview/SaveDialog.cpp" line="+103"/>
        <source>: Save To Folder</source>
        <translation>: フォルダーに保存</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Processing:</source>
        <translation>処理対象:</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Folder:</source>
        <translation>フォルダー:</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Same folder as original image</source>
        <translation>元の画像と同じフォルダー</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Other Folder</source>
        <translation>別のフォルダー</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Suffix:</source>
        <translation>接尾辞:</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>JPEG Quality: Low</source>
        <translation>JPEG 画質: 低</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>High</source>
        <translation>高</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>JPEG Compression Level: left for high compression, right for high quality </source>
        <translation>JPEG の圧縮率: 左ほど高圧縮、右ほど高画質 </translation>
    </message>
    <message>
        <location line="+16"/>
        <source>The following files will be overwritten. Click Continue to proceed.</source>
        <translation>次のファイルが上書きされます。よろしければ「続行」をクリックしてください。</translation>
    </message>
    <message>
        <location line="+12"/>
        <location line="+63"/>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <location line="-60"/>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Save to Folder</source>
        <translation>フォルダーに保存</translation>
    </message>
    <message>
        <location line="+31"/>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <location line="+54"/>
        <source>Continue</source>
        <translation>続行</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Browse For Folder</source>
        <translation>フォルダーの選択</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Example: Photo%1.jpg</source>
        <translation>例: Photo%1.jpg</translation>
    </message>
</context>
<context>
    <name>SelectingFiles</name>
    <message>
        <location line="-231"/>
        <source>%1 selected out of %2 pictures</source>
        <translation>%2 枚中 %1 枚を選択</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>All %1 pictures</source>
        <translation>全 %1 枚</translation>
    </message>
</context>
<context>
    <name>SettingsManager</name>
    <message>
        <location filename="../presets/SettingsManager.cpp" line="+41"/>
        <source>Recently Used</source>
        <translation>最近使用した項目</translation>
    </message>
    <message>
        <location line="+289"/>
        <source>Are you sure you want to delete &apos;%1&apos;? This operation cannot be undone.</source>
        <translation>「%1」を削除しますか? この操作は元に戻せません。</translation>
    </message>
    <message>
        <location filename="../presets/SettingsSaving.cpp" line="+69"/>
        <source>The file could not be written.</source>
        <translation>ファイルを書き込めませんでした。</translation>
    </message>
    <message>
        <location line="+111"/>
        <location line="+34"/>
        <source>New Preset</source>
        <translation>新しいプリセット</translation>
    </message>
    <message>
        <location line="+111"/>
        <source>Exported Preset Name</source>
        <translation>書き出したプリセット名</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Enter Preset Details</source>
        <translation>プリセットの詳細を入力</translation>
    </message>
    <message>
        <location line="+15"/>
        <source> &apos;%1&apos; already exists. Would you like to replace it? This operation cannot be undone</source>
        <translation> 「%1」は既に存在します。置き換えますか? この操作は元に戻せません</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>The preset file was exported successfully.</source>
        <translation>プリセットファイルを書き出しました。</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The preset file could not be exported.</source>
        <translation>プリセットファイルを書き出せませんでした。</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Based on </source>
        <translation>元の設定: </translation>
    </message>
    <message>
        <location line="+5"/>
        <source>(modified)</source>
        <translation>(変更あり)</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Used on file: </source>
        <translation>使用したファイル: </translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Applied on: </source>
        <translation>適用日時: </translation>
    </message>
</context>
<context>
    <name>StandAloneProgressAbort</name>
    <message>
        <location filename="../app/StandAloneProgressAbort.cpp" line="+50"/>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <location line="+37"/>
        <source>Image %1 of %2</source>
        <translation>画像 %1 / %2</translation>
    </message>
</context>
<context>
    <name>StandaloneHostAdapter</name>
    <message>
        <location filename="../app/StandaloneHostAdapter.cpp" line="+372"/>
        <location line="+122"/>
        <source>Unable to load &apos;%1&apos;: %2</source>
        <translation>「%1」を読み込めません: %2</translation>
    </message>
    <message>
        <location line="-120"/>
        <source>Unable to load &apos;%1&apos;: Ran out of memory.</source>
        <translation>「%1」を読み込めません: メモリーが不足しました。</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Unable to load &apos;%1&apos;. Please verify that it is a valid TIFF image.</source>
        <translation>「%1」を読み込めません。有効な TIFF 画像か確認してください。</translation>
    </message>
    <message>
        <location line="+115"/>
        <location line="+4"/>
        <source>Unable to load &apos;%1&apos;</source>
        <translation>「%1」を読み込めません</translation>
    </message>
</context>
<context>
    <name>StandaloneHostApplication</name>
    <message>
        <location filename="../app/CommandLine.cpp" line="+160"/>
        <source>The file or folder &apos;%1&apos; does not exist.</source>
        <translation>ファイルまたはフォルダー「%1」が見つかりません。</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The argument &apos;-server:&apos; needs a link name.</source>
        <translation>引数「-server:」にはリンク名が必要です。</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The argument &apos;%1&apos; needs a decimal process id.</source>
        <translation>引数「%1」には 10 進数のプロセス ID が必要です。</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The number of &apos;-s:&apos; settings (%1) differs from the number of files (%2).</source>
        <translation>「-s:」の設定の数 (%1) がファイルの数 (%2) と一致しません。</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>None of the files can be processed.</source>
        <translation>処理できるファイルがありません。</translation>
    </message>
    <message>
        <location filename="../app/StandaloneHostApplication.cpp" line="+103"/>
        <source>Cannot process these files, they are in the wrong file format:

%1</source>
        <translation>次のファイルは形式が正しくないため処理できません:

%1</translation>
    </message>
    <message>
        <location line="+51"/>
        <source>This build cannot serve the filter plug-in.</source>
        <translation>このビルドはフィルタープラグインに対応していません。</translation>
    </message>
    <message>
        <location line="+96"/>
        <location line="+70"/>
        <source>General error processing image.  Reinstalling the product may fix the problem. (2)</source>
        <translation>画像の処理中にエラーが発生しました。製品を再インストールすると解決する場合があります。(2)</translation>
    </message>
    <message>
        <location line="-49"/>
        <source>The operation failed.</source>
        <translation>操作に失敗しました。</translation>
    </message>
    <message>
        <location line="+30"/>
        <source>A run with &apos;-no-ui&apos; needs exactly one &apos;-s:&apos; setting; %1 given.</source>
        <translation>「-no-ui」での実行には「-s:」の設定がちょうど 1 つ必要です (指定数: %1)。</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>The setting &apos;%1&apos; is not of the form source|category|name.</source>
        <translation>設定「%1」が source|category|name の形式ではありません。</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>There is no image file to render.</source>
        <translation>処理する画像ファイルがありません。</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Cannot read the setting &apos;%1&apos;.</source>
        <translation>設定「%1」を読み込めません。</translation>
    </message>
    <message>
        <location line="+118"/>
        <source>Cannot process this file, wrong file format:

%1</source>
        <translation>このファイルは形式が正しくないため処理できません:

%1</translation>
    </message>
</context>
<context>
    <name>VLColorDialog</name>
    <message>
        <location filename="../controls/VLColorDialog.cpp" line="+20"/>
        <source>Select Color</source>
        <translation>色の選択</translation>
    </message>
    <message>
        <location filename="../controls/VLColorShower.cpp" line="+261"/>
        <source>%</source>
        <translation>%</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>#</source>
        <translation>#</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <location filename="../main/main.cpp" line="+85"/>
        <source>A general error occurred at runtime. Please try again.</source>
        <translation>実行中にエラーが発生しました。もう一度お試しください。</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Application ran out of memory. Please reduce the size of your image or install more memory. If you are using a 32-bit OS, upgrade to a 64-bit OS.</source>
        <translation>メモリーが不足しました。画像のサイズを小さくするか、メモリーを増設してください。32 ビット版 OS をお使いの場合は、64 ビット版 OS に切り替えてください。</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>A general error occurred while starting the application.  Reinstalling may fix the problem.</source>
        <translation>アプリケーションの起動中にエラーが発生しました。再インストールすると解決する場合があります。</translation>
    </message>
</context>
</TS>
