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
    <name>ChannelItemDelegate</name>
    <message>
        <location filename="../controls/ToneCurveControl.cpp" line="+129"/>
        <source>Ctrl+%1</source>
        <translation>Ctrl+%1</translation>
    </message>
</context>
<context>
    <name>ColorControl</name>
    <message>
        <location filename="../controls/ColorControl.cpp" line="+162"/>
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
    <name>CurveCanvas</name>
    <message>
        <location filename="../controls/CurveCanvas.cpp" line="+220"/>
        <source>Drag this point to reposition it or to remove it from the curve</source>
        <translation>ドラッグしてポイントを移動します。カーブの外へドラッグすると削除されます</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Add or remove control points to shape the custom curve</source>
        <translation>コントロールポイントを追加・削除してカーブの形を整えます</translation>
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
    <name>EmulsorDialog</name>
    <message>
        <location filename="../window/EmulsorDialog.cpp" line="+102"/>
        <source>Grain</source>
        <translation>粒状</translation>
    </message>
    <message>
        <location line="+38"/>
        <location line="+5"/>
        <location line="+13"/>
        <source>Color</source>
        <translation>カラー</translation>
    </message>
    <message>
        <location line="-15"/>
        <source>Film Type</source>
        <translation>フィルムの種類</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Color or Black &amp; White Film</source>
        <translation>カラーまたはモノクロのフィルム</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Black &amp;&amp; White</source>
        <translation>モノクロ</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Color Filter</source>
        <translation>カラーフィルター</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Select the preset for the color filter</source>
        <translation>カラーフィルターのプリセットを選択します</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+2"/>
        <source>Density</source>
        <translation>濃度</translation>
    </message>
    <message>
        <location line="-2"/>
        <location line="+9"/>
        <source>Cool/Warm</source>
        <translation>寒色/暖色</translation>
    </message>
    <message>
        <location line="-6"/>
        <source>Higher values make the filter color the light more intensely</source>
        <translation>値を大きくするほどフィルターが光を強く色付けします</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Color of a simulated filter in front of the lens</source>
        <translation>レンズの前に置くフィルターの色</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Positive values warm the image, negative values cool it (independent of color filtering above)</source>
        <translation>正の値で画像を暖色に、負の値で寒色にします（上のカラーフィルターとは別に働きます）</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Preserve Luminosity</source>
        <translation>明るさを保持</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Prevents luminosity changes due to color filtering or cooling/warming</source>
        <translation>カラーフィルターや寒色/暖色による明るさの変化を防ぎます</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Color Sensitivity</source>
        <translation>色感度</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Select the preset for color conversion</source>
        <translation>色変換のプリセットを選択します</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Color Saturation</source>
        <translation>彩度</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Select the preset for color saturation</source>
        <translation>彩度のプリセットを選択します</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+10"/>
        <source>Shadows</source>
        <translation>シャドウ</translation>
    </message>
    <message>
        <location line="-10"/>
        <location line="+13"/>
        <source>Midtones</source>
        <translation>中間調</translation>
    </message>
    <message>
        <location line="-13"/>
        <location line="+3"/>
        <location line="+12"/>
        <source>Highlights</source>
        <translation>ハイライト</translation>
    </message>
    <message>
        <location line="-13"/>
        <location line="+6"/>
        <source>Master</source>
        <translation>全体</translation>
    </message>
    <message>
        <location line="-6"/>
        <location line="+22"/>
        <location line="+70"/>
        <source>Reds</source>
        <translation>レッド</translation>
    </message>
    <message>
        <location line="-92"/>
        <location line="+24"/>
        <location line="+68"/>
        <source>Greens</source>
        <translation>グリーン</translation>
    </message>
    <message>
        <location line="-92"/>
        <location line="+26"/>
        <location line="+67"/>
        <source>Blues</source>
        <translation>ブルー</translation>
    </message>
    <message>
        <location line="-92"/>
        <location line="+22"/>
        <location line="+69"/>
        <source>Yellows</source>
        <translation>イエロー</translation>
    </message>
    <message>
        <location line="-91"/>
        <location line="+24"/>
        <location line="+68"/>
        <source>Cyans</source>
        <translation>シアン</translation>
    </message>
    <message>
        <location line="-92"/>
        <location line="+26"/>
        <location line="+66"/>
        <source>Magentas</source>
        <translation>マゼンタ</translation>
    </message>
    <message>
        <location line="-87"/>
        <source>Amount to increase/decrease overall saturation</source>
        <translation>全体の彩度を上げ下げする量</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Amount to increase/decrease overall saturation in shadows (dark areas)</source>
        <translation>シャドウ（暗い部分）の彩度を上げ下げする量</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Amount to increase/decrease overall saturation in midtones</source>
        <translation>中間調の彩度を上げ下げする量</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Amount to increase/decrease overall saturation in highlights (bright areas)</source>
        <translation>ハイライト（明るい部分）の彩度を上げ下げする量</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Amount to saturate red areas</source>
        <translation>赤い部分の彩度の量</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Amount to saturate yellow areas</source>
        <translation>黄色い部分の彩度の量</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Amount to saturate green areas</source>
        <translation>緑の部分の彩度の量</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Amount to saturate cyan areas</source>
        <translation>シアンの部分の彩度の量</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Amount to saturate blue areas</source>
        <translation>青い部分の彩度の量</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Amount to saturate magenta areas</source>
        <translation>マゼンタの部分の彩度の量</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Tone Curve</source>
        <translation>トーンカーブ</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Tone</source>
        <translation>トーン</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Select the preset for the tone</source>
        <translation>トーンのプリセットを選択します</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>Split Toning</source>
        <translation>スプリットトーン</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Select the preset for split toning</source>
        <translation>スプリットトーンのプリセットを選択します</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Strips</source>
        <translation>ストリップ</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Color System:</source>
        <translation>カラー方式:</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Color System Help</source>
        <translation>カラー方式のヘルプ</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Additive</source>
        <translation>加法混色</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Subtractive</source>
        <translation>減法混色</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Enable Dye 1</source>
        <translation>染料 1 を使う</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Dye Color 1:</source>
        <translation>染料の色 1:</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Enable Dye 2</source>
        <translation>染料 2 を使う</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Dye Color 2:</source>
        <translation>染料の色 2:</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Enable Dye 3</source>
        <translation>染料 3 を使う</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Dye Color 3:</source>
        <translation>染料の色 3:</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Dye Color Help Help</source>
        <translation>染料を使うかどうかのヘルプ</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Dye Color Help</source>
        <translation>染料の色のヘルプ</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Reds Help</source>
        <translation>レッドのヘルプ</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Colors Help</source>
        <translation>各色のヘルプ</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Focus</source>
        <translation>フォーカス</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Select the preset for the focus tab</source>
        <translation>フォーカスのプリセットを選択します</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Sharpen</source>
        <translation>シャープ</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+2"/>
        <location line="+40"/>
        <location line="+89"/>
        <location line="+6"/>
        <source>Amount</source>
        <translation>量</translation>
    </message>
    <message>
        <location line="-137"/>
        <location line="+5"/>
        <location line="+13"/>
        <location line="+5"/>
        <source>Radius</source>
        <translation>半径</translation>
    </message>
    <message>
        <location line="-23"/>
        <location line="+10"/>
        <source>Threshold</source>
        <translation>しきい値</translation>
    </message>
    <message>
        <location line="-8"/>
        <source>Amount to apply unsharp masking</source>
        <translation>アンシャープマスクをかける量</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Radius for unsharp masking (relative to image size, rather than in pixels)</source>
        <translation>アンシャープマスクの半径（ピクセルではなく画像サイズに対する比）</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Threshold for unsharp masking</source>
        <translation>アンシャープマスクのしきい値</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Sharpen Brightness Only</source>
        <translation>明るさだけをシャープ</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Preserve color by sharpening only the brightness channel</source>
        <translation>明るさのチャンネルだけをシャープにして色を保ちます</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Blur</source>
        <translation>ぼかし</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+2"/>
        <source>Opacity</source>
        <translation>不透明度</translation>
    </message>
    <message>
        <location line="-2"/>
        <location line="+10"/>
        <source>Lens Warp</source>
        <translation>レンズのゆがみ</translation>
    </message>
    <message>
        <location line="-8"/>
        <source>Visibility of the blurring effect</source>
        <translation>ぼかし効果の見え方</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Distance that features are smeared (relative to image size, rather than in pixels)</source>
        <translation>細部がにじむ距離（ピクセルではなく画像サイズに対する比）</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Amount the lens blurs the edges of the image relative to the center</source>
        <translation>中心に比べて画像の周辺をレンズがぼかす量</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Select the preset for the grain tab</source>
        <translation>粒状のプリセットを選択します</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Overall Grain Strength</source>
        <translation>粒状の全体の強さ</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Affects grain visibility in all areas</source>
        <translation>すべての部分の粒状の見え方に効きます</translation>
    </message>
    <message>
        <location line="+4"/>
        <location line="+2"/>
        <source>Shadow</source>
        <translation>シャドウ</translation>
    </message>
    <message>
        <location line="-2"/>
        <location line="+7"/>
        <source>Midtone</source>
        <translation>中間調</translation>
    </message>
    <message>
        <location line="-7"/>
        <location line="+12"/>
        <source>Highlight</source>
        <translation>ハイライト</translation>
    </message>
    <message>
        <location line="-9"/>
        <source>Visibility of density variations in shadows</source>
        <translation>シャドウの濃度のばらつきの見え方</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Visibility of density variations in midtones</source>
        <translation>中間調の濃度のばらつきの見え方</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Visibility of density variations in highlights</source>
        <translation>ハイライトの濃度のばらつきの見え方</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Type</source>
        <translation>種類</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+2"/>
        <source>Roughness</source>
        <translation>粗さ</translation>
    </message>
    <message>
        <location line="-2"/>
        <location line="+6"/>
        <source>Color Variation</source>
        <translation>色のばらつき</translation>
    </message>
    <message>
        <location line="-6"/>
        <location line="+10"/>
        <source>Push Processing</source>
        <translation>増感現像</translation>
    </message>
    <message>
        <location line="-7"/>
        <source>Controls the sharpness of grain edges</source>
        <translation>粒子の輪郭の鋭さを調整します</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Controls how much hue and saturation change</source>
        <translation>色相と彩度の変化の大きさを調整します</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Increases contrast and grain.  Slightly loses detail.</source>
        <translation>コントラストと粒状を強めます。  細部が少し失われます。</translation>
    </message>
    <message>
        <location line="+4"/>
        <location line="+54"/>
        <location line="+9"/>
        <source>Size</source>
        <translation>サイズ</translation>
    </message>
    <message>
        <location line="-61"/>
        <source>Automatic</source>
        <translation>自動</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>When on, grain size is determined from the film format and image size</source>
        <translation>オンのとき、粒子のサイズをフィルムのフォーマットと画像サイズから決めます</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Film Format:</source>
        <translation>フィルム判:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Size of the film being simulated (larger format results in smaller grain)</source>
        <translation>再現するフィルムのサイズ（大きなフォーマットほど粒子が小さくなります）</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>135 (24x36mm)</source>
        <translation>135 (24x36mm)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>120 (56mm tall)</source>
        <translation>120 (高さ 56mm)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>4x5 inches</source>
        <translation>4x5 インチ</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+2"/>
        <source>Relative Size</source>
        <translation>相対サイズ</translation>
    </message>
    <message>
        <location line="-2"/>
        <location line="+7"/>
        <source>Pixel Size</source>
        <translation>ピクセルサイズ</translation>
    </message>
    <message>
        <location line="-4"/>
        <source>Nudges the grain size that is determined from film format and image size</source>
        <translation>フィルムのフォーマットと画像サイズから決まる粒子のサイズを微調整します</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Diameter of the density variations (in pixels), independent of film format or image size</source>
        <translation>濃度のばらつきの直径（ピクセル）。フィルムのフォーマットや画像サイズには左右されません</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>IR</source>
        <translation>赤外線</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Select the preset for infrared conversion</source>
        <translation>赤外線変換のプリセットを選択します</translation>
    </message>
    <message>
        <location line="+3"/>
        <location line="+2"/>
        <source>Color Contrast</source>
        <translation>色のコントラスト</translation>
    </message>
    <message>
        <location line="-2"/>
        <location line="+6"/>
        <source>Halation Opacity</source>
        <translation>ハレーションの不透明度</translation>
    </message>
    <message>
        <location line="-6"/>
        <location line="+10"/>
        <source>Halation Spread</source>
        <translation>ハレーションの広がり</translation>
    </message>
    <message>
        <location line="-7"/>
        <source>Darken blues (like skies) and brighten greens (like plants)</source>
        <translation>青（空など）を暗く、緑（植物など）を明るくします</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Visibility of the glow around bright areas</source>
        <translation>明るい部分のまわりの光のにじみの見え方</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Size of the glow around bright areas</source>
        <translation>明るい部分のまわりの光のにじみの大きさ</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Vignette</source>
        <translation>周辺減光</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Select the preset for vignette</source>
        <translation>周辺減光のプリセットを選択します</translation>
    </message>
    <message>
        <location line="+3"/>
        <location line="+12"/>
        <source>Roundness</source>
        <translation>丸み</translation>
    </message>
    <message>
        <location line="-12"/>
        <location line="+15"/>
        <source>Softness</source>
        <translation>柔らかさ</translation>
    </message>
    <message>
        <location line="-14"/>
        <location line="+15"/>
        <source>Distortion</source>
        <translation>ゆがみ</translation>
    </message>
    <message>
        <location line="-15"/>
        <location line="+17"/>
        <source>Lump Size</source>
        <translation>ゆがみの粒の大きさ</translation>
    </message>
    <message>
        <location line="-11"/>
        <source>Intensity of vignette. If you set the value to 0, the vignette will disappear. Negative values create a white vignette, positive values create a black vignette.</source>
        <translation>周辺減光の強さ。0 にすると周辺減光はなくなります。負の値で白く、正の値で黒く減光します。</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The radius of the vignette. Negative values shrink the vignette, positive values enlarge it.</source>
        <translation>周辺減光の半径。負の値で小さく、正の値で大きくします。</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Controls the shape of the vignette. Negative values make it square, positive values make it circular.</source>
        <translation>周辺減光の形を調整します。負の値で四角く、正の値で丸くします。</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Controls how abruptly the image fades out.</source>
        <translation>画像が暗くなっていく急さを調整します。</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Amount to randomly displace the edge of the vignette for a more handmade look.</source>
        <translation>手作りらしく見せるために周辺減光の縁を不規則にずらす量。</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Size of the lumps in the distorted vignette</source>
        <translation>ゆがんだ周辺減光の粒の大きさ</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Vignette Location:</source>
        <translation>周辺減光の位置:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Position the vignette by clicking this button and then select the center point in the display area</source>
        <translation>このボタンをクリックしてから表示領域で中心の点を選ぶと、周辺減光の位置が決まります</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Borders &amp;&amp; Textures</source>
        <translation>枠とテクスチャ</translation>
    </message>
    <message>
        <location line="+6"/>
        <location line="+2"/>
        <source>Overall Intensity</source>
        <translation>全体の強さ</translation>
    </message>
    <message>
        <location line="-1"/>
        <source>Amount the filter will affect the image.</source>
        <translation>フィルターが画像に効く量。</translation>
    </message>
    <message>
        <location filename="../window/EmulsorRules.cpp" line="+176"/>
        <source>Completely disable the grain feature from all settings (can be re-enabled later)</source>
        <translation>すべての設定で粒状をまったく使わないようにします（あとで元に戻せます）</translation>
    </message>
</context>
<context>
    <name>FilterWindow</name>
    <message>
        <location filename="../preview/PreviewMessage.cpp" line="+25"/>
        <source>The filter ran out of available memory while rendering the preview image.</source>
        <translation>プレビュー画像の描画中にメモリーが不足しました。</translation>
    </message>
    <message>
        <location filename="../window/WindowLayout.cpp" line="+134"/>
        <source>Select the photo to process. Use the %1 and Shift keys to select multiple photos.</source>
        <translation>処理する写真を選択します。%1 キーや Shift キーを使うと複数の写真を選択できます。</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Ctrl</source>
        <translation>Ctrl</translation>
    </message>
    <message>
        <location line="+113"/>
        <source>Ctrl+O</source>
        <comment>Open</comment>
        <translation>Ctrl+O</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Ctrl+F4</source>
        <comment>Remove</comment>
        <translation>Ctrl+F4</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Exit</source>
        <translation>終了</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Move to the next image in the batch</source>
        <translation>バッチ内の次の画像へ移動</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Move to the previous image in the batch</source>
        <translation>バッチ内の前の画像へ移動</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Select or deselect all images in the batch</source>
        <translation>バッチ内のすべての画像を選択または選択解除</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Add new image(s) to batch</source>
        <translation>バッチに画像を追加</translation>
    </message>
    <message>
        <location filename="../window/FilterWindow.cpp" line="+149"/>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <location line="+0"/>
        <location line="+14"/>
        <source>Apply</source>
        <translation>適用</translation>
    </message>
    <message>
        <location line="-12"/>
        <source>Save changes</source>
        <translation>変更を保存します</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Apply the filter with the current setting</source>
        <translation>現在の設定でフィルターを適用します</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Finish the batch session. The current setting will be applied to any unmodified images in the batch list.</source>
        <translation>バッチ処理を終了します。変更していないバッチリストの画像には現在の設定が適用されます。</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Cancels the filter and closes the preview window.  All previous work will be lost.</source>
        <translation>フィルターを取り消してプレビューウィンドウを閉じます。  これまでの作業はすべて失われます。</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Applies the filter with the current setting</source>
        <translation>現在の設定でフィルターを適用します</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Cancels the filter and closes the preview window</source>
        <translation>フィルターを取り消してプレビューウィンドウを閉じます</translation>
    </message>
    <message>
        <location line="+119"/>
        <source>There are unsaved changes. Are you sure you want to exit? (You can turn off this warning in the Preferences panel.)</source>
        <translation>保存されていない変更があります。終了しますか? (この警告は環境設定でオフにできます。)</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Continue Working</source>
        <translation>作業を続ける</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Discard Changes</source>
        <translation>変更を破棄</translation>
    </message>
    <message>
        <location line="+88"/>
        <source> (modified)</source>
        <translation> (変更あり)</translation>
    </message>
    <message>
        <location filename="../window/WindowBatch.cpp" line="+220"/>
        <source>Open</source>
        <translation>開く</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Images </source>
        <translation>画像 </translation>
    </message>
    <message>
        <location filename="../window/WindowCommands.cpp" line="+45"/>
        <source>Unable to open &apos;%1&apos;.</source>
        <translation>「%1」を開けません。</translation>
    </message>
    <message>
        <location line="+48"/>
        <source>Unable to open web browser to show messages.</source>
        <translation>メッセージを表示する Web ブラウザーを開けません。</translation>
    </message>
    <message>
        <location filename="../window/WindowToolBar.cpp" line="+50"/>
        <source>1:1</source>
        <translation>1:1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Zoom to the actual pixels</source>
        <translation>実際のピクセルで表示します</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Fit</source>
        <translation>全体</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Shrink the image to fit in the preview window</source>
        <translation>画像をプレビューウィンドウに収まるように縮小します</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Zoom In</source>
        <translation>拡大</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Zoom into the image by one zoom step</source>
        <translation>1段階ズームインします</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Zoom Out</source>
        <translation>縮小</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Zoom out by one zoom step</source>
        <translation>1段階ズームアウトします</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Online Help...</source>
        <translation>オンラインヘルプ...</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Preferences...</source>
        <translation>環境設定...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Ctrl+K</source>
        <translation>Ctrl+K</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Ctrl+Z</source>
        <comment>Undo</comment>
        <translation>Ctrl+Z</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Ctrl+Y</source>
        <comment>Redo</comment>
        <translation>Ctrl+Y</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>F5</source>
        <comment>Load Neutral Settings</comment>
        <translation>F5</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Ctrl+L</source>
        <comment>Load Last Settings</comment>
        <translation>Ctrl+L</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Ctrl+S</source>
        <comment>Save Current Setting</comment>
        <translation>Ctrl+S</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>ToolBar</source>
        <translation>ツールバー</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Switches to the Hand tool; moves the image within the preview window.</source>
        <translation>手のひらツールに切り替えます。プレビューウィンドウ内で画像を移動します。</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Switches to the Zoom tool; zooms in or out of the preview window.</source>
        <translation>ズームツールに切り替えます。プレビューウィンドウを拡大・縮小します。</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>Selects split mode for the preview</source>
        <translation>プレビューの分割表示を選びます</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Before</source>
        <translation>補正前</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Press to show original image</source>
        <translation>押している間、元の画像を表示します</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Upload the image to Flickr with the current setting applied</source>
        <translation>現在の設定を適用した画像を Flickr にアップロードします</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Grid</source>
        <translation>格子</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Black</source>
        <translation>黒</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Gray</source>
        <translation>グレー</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>White</source>
        <translation>白</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Changes the way the background is drawn on images with transparency</source>
        <translation>透明部分のある画像の背景の描き方を変更します</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>Configuration and help options</source>
        <translation>設定とヘルプ</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Help</source>
        <translation>ヘルプ</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>About %1...</source>
        <translation>%1 について...</translation>
    </message>
    <message>
        <location filename="../window/WindowPreview.cpp" line="+88"/>
        <source>CTRL+0</source>
        <translation>CTRL+0</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>CTRL+ALT+0</source>
        <translation>CTRL+ALT+0</translation>
    </message>
    <message>
        <location line="+36"/>
        <source>White Background</source>
        <translation>白の背景</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Light Gray Background</source>
        <translation>明るいグレーの背景</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Medium Gray Background</source>
        <translation>グレーの背景</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Dark Gray Background</source>
        <translation>暗いグレーの背景</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Black Background</source>
        <translation>黒の背景</translation>
    </message>
    <message>
        <location line="+21"/>
        <location line="+131"/>
        <source>Zoom</source>
        <translation>ズーム</translation>
    </message>
    <message>
        <location line="-25"/>
        <source>Movable box shows how much of your image is visible in the preview window</source>
        <translation>枠はプレビューに表示されている画像の範囲を示します。ドラッグして移動できます</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Navigator</source>
        <translation>ナビゲーター</translation>
    </message>
</context>
<context>
    <name>ImageIO</name>
    <message>
        <location filename="../imaging/io/ImageIOFiles.cpp" line="+168"/>
        <source>Cannot create filestream. Error code: %1.</source>
        <translation>ファイルストリームを作成できません。エラーコード: %1。</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Unable to write image: the file cannot be written (permission denied).</source>
        <translation>画像を書き込めません: このファイルには書き込めません (アクセスが拒否されました)。</translation>
    </message>
    <message>
        <location filename="../imaging/io/ImageIO.cpp" line="+462"/>
        <source>Cannot initialize filestream. Error code: %1.</source>
        <translation>ファイルストリームを初期化できません。エラーコード: %1。</translation>
    </message>
    <message>
        <location filename="../imaging/io/JpegCodec.cpp" line="+622"/>
        <location filename="../imaging/io/TiffCodec.cpp" line="+533"/>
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
    <message>
        <location filename="../imaging/io/ImageIO.cpp" line="-389"/>
        <source>Cannot write the image&apos;s metadata: %1</source>
        <translation>画像のメタデータを書き込めません: %1</translation>
    </message>
    <message>
        <location line="+31"/>
        <source>its XMP packet cannot be read, so its orientation cannot be set.</source>
        <translation>XMP パケットを読み取れないため、向きを設定できません。</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>The file holds %1 pages, and only its first is rendered: it is left as it is, so that no page is lost. Save the result under another name or in another folder.</source>
        <translation>このファイルには %1 ページあり、レンダリングされるのは最初のページだけです。ページが失われないよう、ファイルはそのまま残されます。結果は別の名前または別のフォルダーに保存してください。</translation>
    </message>
    <message>
        <location line="+314"/>
        <source>its XMP packet is too large for a JPEG file.</source>
        <translation>XMP パケットが JPEG ファイルには大きすぎます。</translation>
    </message>
</context>
<context>
    <name>MultipleThumbnailsWidget</name>
    <message>
        <location filename="../preview/MultipleThumbnailsWidget.cpp" line="+407"/>
        <source>Remove Image(s)</source>
        <translation>画像を削除</translation>
    </message>
</context>
<context>
    <name>NotificationPanel</name>
    <message>
        <location filename="../services/NotificationPanel.cpp" line="+54"/>
        <source>Unknown Filter Error.</source>
        <translation>フィルターで不明なエラーが発生しました。</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Learn More</source>
        <translation>詳細</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>View more information</source>
        <translation>詳しい情報を表示します</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Dismiss</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Dismiss this message</source>
        <translation>このメッセージを閉じます</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Don&apos;t show again</source>
        <translation>今後表示しない</translation>
    </message>
</context>
<context>
    <name>PaneAutoHide</name>
    <message>
        <location filename="../preview/PaneAutoHide.cpp" line="+153"/>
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
    <name>PreferencesDialog</name>
    <message>
        <location filename="../services/PreferencesDialog.cpp" line="+106"/>
        <source>Preferences</source>
        <translation>環境設定</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Use progressive preview</source>
        <translation>段階的プレビューを使用</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Draw the preview in two passes for faster updating</source>
        <translation>プレビューを 2 段階で描画して表示を速くします</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Output in New Layer</source>
        <translation>新規レイヤーに出力</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Render the effect in a new layer when using Photoshop</source>
        <translation>Photoshop 使用時に効果を新規レイヤーに描画します</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Check for new messages</source>
        <translation>新着メッセージを確認</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>This program can use an internet connection to check
 for product updates and special offers</source>
        <translation>インターネット接続を使って、製品のアップデートや
特別なお知らせを確認します</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Participate in the Product Improvement Program</source>
        <translation>製品改善プログラムに参加</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Send anonymous usage statistics to help us improve this product</source>
        <translation>製品の改善のため、匿名の使用状況データを送信します</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Show hover help</source>
        <translation>ホバーヘルプを表示</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Display help when the mouse hovers over a control</source>
        <translation>コントロールにマウスポインターを重ねるとヘルプを表示します</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+1"/>
        <source>Warn if exiting with unsaved changes</source>
        <translation>未保存の変更があるときは終了時に警告</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Favor Memory or Speed</source>
        <translation>メモリーと速度のどちらを優先するか</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>JPEG Compression Level: left for high compression, right for high quality </source>
        <translation>JPEG の圧縮率: 左ほど高圧縮、右ほど高画質 </translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Color 1</source>
        <translation>カラー 1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Color 2</source>
        <translation>カラー 2</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Color</source>
        <translation>カラー</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Custom Matte Color</source>
        <translation>カスタムマット色</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Checkerboard</source>
        <translation>市松模様</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Transparency Settings</source>
        <translation>透明部分の表示</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Performance</source>
        <translation>パフォーマンス</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Memory</source>
        <translation>メモリー</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Speed</source>
        <translation>速度</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Changes the way the background is drawn on images with transparency</source>
        <translation>透明部分のある画像で背景の描き方を変更します</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Grid</source>
        <translation>グリッド</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Black</source>
        <translation>黒</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Gray</source>
        <translation>グレー</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>White</source>
        <translation>白</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Style: </source>
        <translation>スタイル: </translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Size of squares in checkerboard pattern</source>
        <translation>市松模様のマスの大きさ</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Grid Size (pixels)</source>
        <translation>グリッドサイズ (ピクセル)</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Reset to Default</source>
        <translation>初期設定に戻す</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Reset the checkerboard parameters to the factory default</source>
        <translation>市松模様の設定を初期設定に戻します</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Miscellaneous</source>
        <translation>その他</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>JPEG Quality: Low</source>
        <translation>JPEG 画質: 低</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>High</source>
        <translation>高</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Import</source>
        <translation>読み込み</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Import user presets from the previous version</source>
        <translation>以前のバージョンのユーザープリセットを読み込みます</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Close the dialog and apply changes</source>
        <translation>変更を適用してダイアログを閉じます</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Close the dialog and discard changes</source>
        <translation>変更を破棄してダイアログを閉じます</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Import user presets from the previous version.</source>
        <translation>以前のバージョンのユーザープリセットを読み込みます。</translation>
    </message>
    <message>
        <location filename="../services/SettingsImport.cpp" line="+55"/>
        <source>Results for folder &quot;%1&quot;:</source>
        <translation>フォルダー「%1」の結果:</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The following settings could not be upgraded:</source>
        <translation>次の設定はアップグレードできませんでした:</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The automated settings upgrader failed on the following settings:</source>
        <translation>設定の自動アップグレードは次の設定で失敗しました:</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>The following settings were upgraded successfully:</source>
        <translation>次の設定は正常にアップグレードされました:</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The following settings were automatically upgraded:</source>
        <translation>次の設定は自動的にアップグレードされました:</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>No new settings were found.</source>
        <translation>新しい設定は見つかりませんでした。</translation>
    </message>
    <message>
        <location line="+167"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>PresetGroupbox</name>
    <message>
        <location filename="../sectionpresets/PresetGroupbox.cpp" line="+72"/>
        <source>Preset: </source>
        <translation>プリセット: </translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Preset for the controls below</source>
        <translation>下のコントロールに適用するプリセット</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Manage Presets</source>
        <translation>プリセットの管理</translation>
    </message>
    <message>
        <location line="+91"/>
        <source>User Settings</source>
        <translation>ユーザー設定</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Save As Preset</source>
        <translation>プリセットとして保存</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Rename</source>
        <translation>名前の変更</translation>
    </message>
    <message>
        <location line="+293"/>
        <location filename="../sectionpresets/PresetGroupboxFiles.cpp" line="+71"/>
        <location line="+76"/>
        <source>Custom</source>
        <translation>カスタム</translation>
    </message>
    <message>
        <location filename="../sectionpresets/PresetGroupboxFiles.cpp" line="-88"/>
        <source>The file could not be written.</source>
        <translation>ファイルを書き込めませんでした。</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>New Setting</source>
        <translation>新しい設定</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>The preset &apos;%1&apos; could not be read.</source>
        <translation>プリセット「%1」を読み込めませんでした。</translation>
    </message>
    <message>
        <location line="+29"/>
        <source>Are you sure you want to delete &apos;</source>
        <translation>「</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&apos;? This operation cannot be undone</source>
        <translation>」を削除しますか? この操作は元に戻せません</translation>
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
        <location filename="../model/EmulsorFilter.cpp" line="+407"/>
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
        <location line="+126"/>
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
        <location filename="../render/Renderer.cpp" line="+95"/>
        <source>Unable to render &apos;%1&apos;: the setting has no known filter mode.
</source>
        <translation>「%1」を処理できません: 設定のフィルターモードが不明です。
</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Unable to render &apos;%1&apos;: Ran out of memory.
</source>
        <translation>「%1」を処理できません: メモリーが不足しました。
</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Unable to render &apos;%1&apos;: An error occurred while rendering.
</source>
        <translation>「%1」を処理できません: 処理中にエラーが発生しました。
</translation>
    </message>
    <message>
        <location line="+115"/>
        <source>Unable to load &apos;%1&apos;: %2
</source>
        <translation>「%1」を読み込めません: %2
</translation>
    </message>
    <message>
        <location line="+2"/>
        <location filename="../sharing/ToFlickrDialog.cpp" line="+415"/>
        <source>Unable to load &apos;%1&apos;: Ran out of memory.
</source>
        <translation>「%1」を読み込めません: メモリーが不足しました。
</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Unable to load &apos;%1&apos;. Please verify that it is a valid %2 image.
</source>
        <translation>「%1」を読み込めません。有効な %2 画像か確認してください。
</translation>
    </message>
    <message>
        <location line="+42"/>
        <source>Unable to save &apos;%1&apos;. Please verify that it is a valid %2 image.</source>
        <translation>「%1」を保存できません。有効な %2 画像か確認してください。</translation>
    </message>
    <message>
        <location line="-4"/>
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
        <location filename="../app/MessageBoxPrompt.cpp" line="+35"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../browser/BrowserItems.cpp" line="+34"/>
        <source>Save to Users Preset</source>
        <translation>ユーザープリセットに保存</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Edit Name, Category, or Comment</source>
        <translation>名前、カテゴリー、コメントを編集</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Export</source>
        <translation>書き出し</translation>
    </message>
    <message>
        <location line="+101"/>
        <source>Remove this preset from favorites</source>
        <translation>このプリセットをお気に入りから外す</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Add this preset to favorites</source>
        <translation>このプリセットをお気に入りに追加</translation>
    </message>
    <message>
        <location filename="../model/PresetDescriptor.cpp" line="+21"/>
        <source>Custom</source>
        <translation>カスタム</translation>
    </message>
    <message>
        <location filename="../sectionpresets/PresetGroupbox.cpp" line="-320"/>
        <source>%1 (*modified)</source>
        <translation>%1 (*変更あり)</translation>
    </message>
</context>
<context>
    <name>QtFlickrPrivate</name>
    <message>
        <location filename="../sharing/QtFlickr.cpp" line="+218"/>
        <source>The reply of the service is larger than %1 MB.</source>
        <translation>サービスからの応答が %1 MB を超えています。</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>The file is not an RSP file.</source>
        <translation>このファイルは RSP ファイルではありません。</translation>
    </message>
</context>
<context>
    <name>RSSFeed</name>
    <message>
        <location filename="../services/RSSFeed.cpp" line="+171"/>
        <source>Click here to see new messages from %1</source>
        <translation>ここをクリックすると %1 からの新着メッセージを表示します</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 new %2 available. Click to view.</source>
        <translation>新着%2が %1 件あります。クリックして表示します。</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>message</source>
        <translation>メッセージ</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>messages</source>
        <translation>メッセージ</translation>
    </message>
</context>
<context>
    <name>RandomSeedControl</name>
    <message>
        <location filename="../controls/RandomSeedControl.cpp" line="+13"/>
        <source>Random Seed</source>
        <translation>乱数シード</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Controls the random aspect of the filter</source>
        <translation>フィルターのランダムな要素を変えます</translation>
    </message>
</context>
<context>
    <name>RemoteHostAdapter</name>
    <message>
        <location filename="../hostlink/RemoteHostAdapter.cpp" line="+277"/>
        <source>An unexpected error has occurred.  The filter will now exit.</source>
        <translation>予期しないエラーが発生しました。フィルターを終了します。</translation>
    </message>
    <message>
        <location line="+50"/>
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
        <location filename="../presets/SettingsManager.cpp" line="+42"/>
        <source>Recently Used</source>
        <translation>最近使用した項目</translation>
    </message>
    <message>
        <location line="+320"/>
        <source>Are you sure you want to delete &apos;%1&apos;? This operation cannot be undone.</source>
        <translation>「%1」を削除しますか? この操作は元に戻せません。</translation>
    </message>
    <message>
        <location filename="../presets/SettingsSaving.cpp" line="+69"/>
        <source>The file could not be written.</source>
        <translation>ファイルを書き込めませんでした。</translation>
    </message>
    <message>
        <location line="+118"/>
        <location line="+38"/>
        <source>New Preset</source>
        <translation>新しいプリセット</translation>
    </message>
    <message>
        <location line="+48"/>
        <source>The preset &apos;%1&apos; could not be read.</source>
        <translation>プリセット「%1」を読み込めませんでした。</translation>
    </message>
    <message>
        <location line="+69"/>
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
    <name>SettingsWidget</name>
    <message>
        <location filename="../browser/SettingsWidget.cpp" line="+78"/>
        <source>All</source>
        <translation>すべて</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Show all presets, including user presets</source>
        <translation>ユーザープリセットを含むすべてのプリセットを表示</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Color</source>
        <translation>カラー</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Show presets that emulate Color film</source>
        <translation>カラーフィルムを再現するプリセットを表示</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>B&amp;&amp;W</source>
        <translation>白黒</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Show presets that emulate Black &amp; White film</source>
        <translation>白黒フィルムを再現するプリセットを表示</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Favorites</source>
        <translation>お気に入り</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Show presets that have been marked as favorites</source>
        <translation>お気に入りに登録したプリセットを表示</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>User</source>
        <translation>ユーザー</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Show user presets</source>
        <translation>ユーザープリセットを表示</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Recent</source>
        <translation>最近使用</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Show recently used presets</source>
        <translation>最近使用したプリセットを表示</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Delete the selected preset</source>
        <translation>選択したプリセットを削除</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Create a new preset</source>
        <translation>新しいプリセットを作成</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Reset controls to their default values</source>
        <translation>コントロールを初期値に戻す</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Presets</source>
        <translation>プリセット</translation>
    </message>
    <message>
        <location line="+32"/>
        <source>Collapse all preset categories</source>
        <translation>すべてのカテゴリーを折りたたむ</translation>
    </message>
    <message>
        <location line="+155"/>
        <source>Show thumbnails in three columns</source>
        <translation>サムネールを 3 列で表示</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Show thumbnails in two columns</source>
        <translation>サムネールを 2 列で表示</translation>
    </message>
</context>
<context>
    <name>SplitToning</name>
    <message>
        <location filename="../controls/SplitToning.cpp" line="+24"/>
        <source>The color tone of the image in relation to the image brightness.
Click a color stop to change the color and amount at that position;
move the position to put the color tone in the shadows (left) or highlights (right).</source>
        <translation>画像の明るさに応じた色調です。
カラー分岐点をクリックすると、その位置の色と量を変更できます。
位置を動かすと、色調をシャドウ (左) またはハイライト (右) に配置できます。</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Click on one of the two ink cartridges to change color and strength. Click and drag to change position.</source>
        <translation>2 つのインクのどちらかをクリックすると色と強さを変更できます。ドラッグすると位置を変更できます。</translation>
    </message>
    <message>
        <location line="+9"/>
        <location line="+4"/>
        <source>Color 1</source>
        <translation>カラー 1</translation>
    </message>
    <message>
        <location line="-4"/>
        <location line="+8"/>
        <source>Color 2</source>
        <translation>カラー 2</translation>
    </message>
    <message>
        <location line="-8"/>
        <location line="+1"/>
        <location line="+4"/>
        <source>Strength</source>
        <translation>強さ</translation>
    </message>
    <message>
        <location line="-3"/>
        <source>Amount of the first color to use</source>
        <translation>1 つ目の色の量</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The first color tone</source>
        <translation>1 つ目の色調</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Amount of the second color to use</source>
        <translation>2 つ目の色の量</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The second color tone</source>
        <translation>2 つ目の色調</translation>
    </message>
</context>
<context>
    <name>StandAloneProgressAbort</name>
    <message>
        <location filename="../app/StandAloneProgressAbort.cpp" line="+51"/>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <location line="+51"/>
        <source>Image %1 of %2</source>
        <translation>画像 %1 / %2</translation>
    </message>
</context>
<context>
    <name>StandaloneHostAdapter</name>
    <message>
        <location filename="../app/StandaloneHostAdapter.cpp" line="+408"/>
        <location line="+136"/>
        <source>Unable to load &apos;%1&apos;: %2</source>
        <translation>「%1」を読み込めません: %2</translation>
    </message>
    <message>
        <location line="-134"/>
        <source>Unable to load &apos;%1&apos;: Ran out of memory.</source>
        <translation>「%1」を読み込めません: メモリーが不足しました。</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Unable to load &apos;%1&apos;. Please verify that it is a valid %2 image.</source>
        <translation>「%1」を読み込めません。有効な %2 画像か確認してください。</translation>
    </message>
    <message>
        <location line="+129"/>
        <location line="+4"/>
        <source>Unable to load &apos;%1&apos;</source>
        <translation>「%1」を読み込めません</translation>
    </message>
</context>
<context>
    <name>StandaloneHostApplication</name>
    <message>
        <location filename="../app/CommandLine.cpp" line="+165"/>
        <source>The file or folder &apos;%1&apos; does not exist.</source>
        <translation>ファイルまたはフォルダー「%1」が見つかりません。</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The file &apos;%1&apos; cannot be read.</source>
        <translation>ファイル「%1」を読み取れません。</translation>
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
        <location filename="../app/StandaloneHostApplication.cpp" line="+101"/>
        <source>Cannot process these files, they are in the wrong file format:

%1</source>
        <translation>次のファイルは形式が正しくないため処理できません:

%1</translation>
    </message>
    <message>
        <location line="+55"/>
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
        <location line="+151"/>
        <source>Cannot process this file, wrong file format:

%1</source>
        <translation>このファイルは形式が正しくないため処理できません:

%1</translation>
    </message>
</context>
<context>
    <name>TextureBrowser</name>
    <message>
        <location filename="../controls/TextureBrowser.cpp" line="+55"/>
        <location line="+64"/>
        <location line="+15"/>
        <source>Opacity</source>
        <translation>不透明度</translation>
    </message>
    <message>
        <location line="-79"/>
        <location line="+90"/>
        <source>Protect</source>
        <translation>保護</translation>
    </message>
    <message>
        <location line="-90"/>
        <location line="+47"/>
        <location line="+16"/>
        <location line="+15"/>
        <source>Zoom</source>
        <translation>ズーム</translation>
    </message>
    <message>
        <location line="-76"/>
        <source>Resize the texture to move it away from image content that you want visible</source>
        <translation>テクスチャの大きさを変えて、見せたい被写体から遠ざけます</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Make the texture more or less visible</source>
        <translation>テクスチャの見え方の強さを調整します</translation>
    </message>
    <message>
        <location line="+36"/>
        <source>Border</source>
        <translation>フレーム</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Choose a border</source>
        <translation>フレームを選択</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Randomly choose a similar border</source>
        <translation>似たフレームをランダムに選択</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+15"/>
        <location line="+17"/>
        <source>Flip horizontally</source>
        <translation>左右反転</translation>
    </message>
    <message>
        <location line="-31"/>
        <location line="+15"/>
        <location line="+17"/>
        <source>Flip vertically</source>
        <translation>上下反転</translation>
    </message>
    <message>
        <location line="-31"/>
        <location line="+32"/>
        <source>Invert brightness</source>
        <translation>明るさを反転</translation>
    </message>
    <message>
        <location line="-24"/>
        <source>Light Effects</source>
        <translation>光の効果</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Choose a light leak effect</source>
        <translation>光漏れ効果を選択</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Randomly choose a similar light leak effect</source>
        <translation>似た光漏れ効果をランダムに選択</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Dust &amp;&amp; Scratches</source>
        <translation>ほこりと傷</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Choose a dust or scratch effect</source>
        <translation>ほこりや傷の効果を選択</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Randomly choose a similar effect</source>
        <translation>似た効果をランダムに選択</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Increase the protection amount to reduce the influence of light effects, dust and scratches on the image</source>
        <translation>保護の量を上げると、光漏れやほこり、傷が画像に与える影響を抑えます</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Protect Location:</source>
        <translation>保護する位置:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Protect an area by clicking this button and then selecting a point in the preview area</source>
        <translation>このボタンをクリックしてからプレビューで位置を選ぶと、その部分を保護します</translation>
    </message>
</context>
<context>
    <name>TextureSwitchControl</name>
    <message>
        <location filename="../controls/TextureSwitchControl.cpp" line="+339"/>
        <source>Icon</source>
        <translation>Icon</translation>
    </message>
</context>
<context>
    <name>TextureSwitchPopup</name>
    <message>
        <location line="-259"/>
        <location line="+229"/>
        <source>All</source>
        <translation>すべて</translation>
    </message>
</context>
<context>
    <name>ToFlickrDialog</name>
    <message>
        <location filename="../sharing/ToFlickrDialog.cpp" line="-320"/>
        <source>: Upload to Flickr</source>
        <translation>: Flickr にアップロード</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Uploading to Flickr is not set up on this computer: the installation has no application key or shared secret for the service.
Please contact your administrator or reinstall the product.</source>
        <translation>このコンピューターでは Flickr へのアップロードが設定されていません。インストールにサービスのアプリケーションキーまたは共有シークレットがありません。
管理者に問い合わせるか、製品を再インストールしてください。</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Authorize for Flickr Access</source>
        <translation>Flickr へのアクセスの許可</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>You need to authorize this product on Flickr so it can upload your photos.
Press OK to launch the authorization or Cancel to go back.</source>
        <translation>写真をアップロードするには、Flickr でこの製品を許可する必要があります。
許可の手続きを始めるには OK を、戻るにはキャンセルを押してください。</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>Welcome:</source>
        <translation>ようこそ:</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Hello      </source>
        <translation>こんにちは      </translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Change</source>
        <translation>変更</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Photoset:</source>
        <translation>フォトセット:</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Permission:</source>
        <translation>公開範囲:</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Public</source>
        <translation>公開</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Friends</source>
        <translation>友人</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Family</source>
        <translation>家族</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Add to %1 group pool</source>
        <translation>%1 グループプールに追加</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Add your photos to the %1 group pool</source>
        <translation>写真を %1 グループプールに追加します</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Share your pictures! </source>
        <translation>写真を共有しましょう! </translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Join our Group!</source>
        <translation>グループに参加する</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Size:</source>
        <translation>サイズ:</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Original</source>
        <translation>オリジナル</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Large (1600 pixels long)</source>
        <translation>大 (長辺 1600 ピクセル)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Medium (640 pixels long)</source>
        <translation>中 (長辺 640 ピクセル)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Small (320 pixels long)</source>
        <translation>小 (長辺 320 ピクセル)</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Tag:</source>
        <translation>タグ:</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Auto</source>
        <translation>自動</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Tag your pictures with &quot;%1&quot;</source>
        <translation>写真に「%1」のタグを付けます</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Upload</source>
        <translation>アップロード</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>While you
  wait...</source>
        <translation>待ち時間に
  どうぞ...</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>See what others are doing!</source>
        <translation>ほかの人の作品を見る</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>All done!</source>
        <translation>完了しました!</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Click here to see your pictures in Flickr!</source>
        <translation>ここをクリックすると Flickr で写真を見られます</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Progress:</source>
        <translation>進行状況:</translation>
    </message>
    <message>
        <location line="+38"/>
        <source>: Upload Errors</source>
        <translation>: アップロードのエラー</translation>
    </message>
    <message>
        <location line="+59"/>
        <source>Unable to create a temporary folder for the upload in &apos;%1&apos;: %2
</source>
        <translation>アップロード用の一時フォルダーを「%1」に作成できません: %2
</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>Uploading : %p%</source>
        <translation>アップロード中 : %p%</translation>
    </message>
    <message>
        <location line="+30"/>
        <source>Unable to read the image &apos;%1&apos; from the image editor.
</source>
        <translation>画像編集ソフトから画像「%1」を読み込めません。
</translation>
    </message>
    <message>
        <location line="+94"/>
        <source>Failed to upload photo %1. %2
</source>
        <translation>写真 %1 をアップロードできませんでした。%2
</translation>
    </message>
    <message>
        <location line="+30"/>
        <source>Organizing %p%</source>
        <translation>整理中 %p%</translation>
    </message>
    <message>
        <location line="+32"/>
        <source>Done</source>
        <translation>完了</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <location line="+93"/>
        <source>Error in Flickr Upload</source>
        <translation>Flickr へのアップロードのエラー</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>There has been an error connecting to the Flickr servers.                                                                  Error from Flickr : %1.
 Please try again and contact support if the problem persists.
</source>
        <translation>Flickr のサーバーへの接続中にエラーが発生しました。Flickr からのエラー : %1。
もう一度お試しください。問題が続く場合はサポートにお問い合わせください。
</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Press Ok button when you have completed authorization through web browser</source>
        <translation>Web ブラウザーで許可の手続きを終えたら OK ボタンを押してください</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>There has been an error authenticating to the Flickr servers.                                                                   Error from Flickr : %1.
 Please try again and contact support if the problem persists.
</source>
        <translation>Flickr のサーバーでの認証中にエラーが発生しました。Flickr からのエラー : %1。
もう一度お試しください。問題が続く場合はサポートにお問い合わせください。
</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>The Flickr authorization could not be stored safely in your preferences, so it was not kept.</source>
        <translation>Flickr の許可を環境設定に安全に保存できなかったため、保持しませんでした。</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>Not authorized to write.</source>
        <translation>書き込みが許可されていません。</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Failed to authenticate with Flickr.

 Message From Flickr: %1
Do you want to try again?</source>
        <translation>Flickr での認証に失敗しました。

Flickr からのメッセージ: %1
もう一度試しますか?</translation>
    </message>
    <message>
        <location line="+112"/>
        <source>Error creating %1 Photoset. %2
</source>
        <translation>フォトセット %1 を作成できませんでした。%2
</translation>
    </message>
</context>
<context>
    <name>ToneCurveControl</name>
    <message>
        <location filename="../controls/ToneCurveControl.cpp" line="+20"/>
        <source>Channel the tone controls will affect</source>
        <translation>トーン調整を適用するチャンネル</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Channel:</source>
        <translation>チャンネル:</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Gray</source>
        <translation>グレー</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>RGB</source>
        <translation>RGB</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Red</source>
        <translation>レッド</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Green</source>
        <translation>グリーン</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Blue</source>
        <translation>ブルー</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Click to select a point in the preview window that will become pure black</source>
        <translation>クリックしてから、黒にしたい点をプレビューで選択します</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Click to select a point in the preview window that will become neutral gray</source>
        <translation>クリックしてから、ニュートラルグレーにしたい点をプレビューで選択します</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Click to select a point in the preview window that will become pure white</source>
        <translation>クリックしてから、白にしたい点をプレビューで選択します</translation>
    </message>
    <message>
        <location line="+30"/>
        <source>Displays the output brightness range; click to flip the orientation</source>
        <translation>出力の明るさの範囲です。クリックすると向きを反転します</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Displays the input brightness range; click to flip the orientation</source>
        <translation>入力の明るさの範囲です。クリックすると向きを反転します</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The input value for the selected control point on the curve</source>
        <translation>選択したコントロールポイントの入力値</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The output value for the selected control point on the curve</source>
        <translation>選択したコントロールポイントの出力値</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Input:</source>
        <translation>入力:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Output:</source>
        <translation>出力:</translation>
    </message>
    <message>
        <location line="+32"/>
        <source>Contrast</source>
        <translation>コントラスト</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Shadows</source>
        <translation>シャドウ</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Midtones</source>
        <translation>中間調</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Highlights</source>
        <translation>ハイライト</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Increases or decreases the contrast of the image at the expense of detail in highlights and shadows</source>
        <translation>画像のコントラストを強めたり弱めたりします。ハイライトとシャドウのディテールは犠牲になります</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Brightens or darkens only the shadows</source>
        <translation>シャドウだけを明るく、または暗くします</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Brightens or darkens strongest in the midtones</source>
        <translation>中間調を中心に明るく、または暗くします</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Brightens or darkens only the highlights</source>
        <translation>ハイライトだけを明るく、または暗くします</translation>
    </message>
    <message>
        <location line="+145"/>
        <source>Save As</source>
        <translation>名前を付けて保存</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+9"/>
        <source>Curve </source>
        <translation>カーブ </translation>
    </message>
    <message>
        <location line="-5"/>
        <source>The file could not be written</source>
        <translation>ファイルを書き込めませんでした</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Open</source>
        <translation>開く</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>The file could not be opened</source>
        <translation>ファイルを開けませんでした</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Error while parsing XML</source>
        <translation>XML の解析中にエラーが発生しました</translation>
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
        <location filename="../hostlink/RemoteHostAdapter.cpp" line="-55"/>
        <location filename="../main/main.cpp" line="+96"/>
        <source>A general error occurred at runtime. Please try again.</source>
        <translation>実行中にエラーが発生しました。もう一度お試しください。</translation>
    </message>
    <message>
        <location filename="../main/main.cpp" line="+6"/>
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
