// The built-in vocabulary tables. Names and texts are written as Japanese
// literals; the build compiles them to CP932.
#include "core/builtin_words.h"

#include <iterator>

#include "core/word_name.h"
#include "platform/system_colors.h"

namespace pino {

namespace {

// Command names in registration order. Aliases follow each other and share
// their id; 特殊フォルダ取得 is registered last.
constexpr BuiltinCommand kCommands[] = {
    {"表示", "?と", 0},
    {"移動", "?へ", 1},
    {"おわり", "", 2},
    {"終わり", "", 2},
    {"おわる", "", 2},
    {"戻る", "", 3},
    {"画面クリア", "?で", 4},
    {"飛ぶ", "?へ", 5},
    {"呼ぶ", "?を", 6},
    {"作成", "?に,?を,?として", 7},
    {"設定", "?の,?を,?に", 8},
    {"得る", "?の,?を,?に", 9},
    {"尋ねる", "?と", 10},
    {"計算", "?を", 11},
    {"言う", "?と", 12},
    {"待機", "", 13},
    {"線", "?から,?へ", 14},
    {"四角形", "?から,?へ", 15},
    {"円形", "?から,?へ", 16},
    {"乱数", "?の", 17},
    {"画像表示", "?を", 18},
    {"ならば", "", 19},
    {"違えば", "", 20},
    {"でなければ", "", 20},
    {"待つ", "?秒", 21},
    {"演奏", "?を", 22},
    {"演奏停止", "", 23},
    {"起動", "?を", 24},
    {"オブジェクト破壊", "?の", 25},
    {"部品破壊", "?の", 25},
    {"注目", "?に", 26},
    {"半角変換", "?を", 27},
    {"オブジェクト全破壊", "", 28},
    {"部品全破壊", "", 28},
    {"センタリング", "", 29},
    {"センタリング解除", "", 30},
    {"整数", "?", 31},
    {"切り捨て", "?を,?位で", 32},
    {"四捨五入", "?を,?位で", 33},
    {"今", "", 34},
    {"今日", "", 35},
    {"区切る", "?を,?で", 36},
    {"読む", "?に,?を", 37},
    {"開く", "?に,?を", 37},
    {"書く", "?を,?へ", 38},
    {"保存", "?を,?へ", 38},
    {"画像拡大表示", "?を,?で", 39},
    {"二択", "?と", 40},
    {"読込ファイル選択", "?の", 41},
    {"書込ファイル選択", "?の", 42},
    {"アクティブ", "?を", 44},
    {"キー送信", "?に,?を", 45},
    {"置換", "?の,?を,?に", 46},
    {"何文字目", "?の中で,?が", 47},
    {"POS", "?,?", 47},
    {"MID", "?の中で,?から,?つ", 48},
    {"切り出す", "?の中で,?から,?つ", 48},
    {"DLL宣言", "?の,?を,?で", 49},
    {"リフレイン", "?を,?度", 50},
    {"名義変更", "?を,?に", 51},
    {"サイン", "?", 52},
    {"SIN", "?", 52},
    {"コサイン", "?", 53},
    {"COS", "?", 53},
    {"タンジェント", "?", 54},
    {"TAN", "?", 54},
    {"取り込む", "?を", 55},
    {"繰り返す", "?を,?から,?まで", 56},
    {"DEBUG", "", 57},
    {"デバッグ", "", 57},
    {"ファイルコピー", "?から,?へ", 58},
    {"ファイル削除", "?を", 59},
    {"ファイル名変更", "?から,?へ", 60},
    {"ファイル移動", "?から,?へ", 61},
    {"作業フォルダ変更", "?へ", 62},
    {"作業ディレクトリ変更", "?へ", 62},
    {"フォルダ作成", "?へ", 63},
    {"フォルダ削除", "?の", 64},
    {"ファイル属性変更", "?を,?に", 65},
    {"ショートカット作成", "?を,?へ", 66},
    {"ファイル列挙", "?の", 67},
    {"フォルダか", "?が", 68},
    {"ファイルか", "?が", 69},
    {"行数", "?の", 70},
    {"反復", "?を", 71},
    {"前後の空白削除", "?の", 72},
    {"トリム", "?を", 72},
    {"確保", "?に,?バイトを", 73},
    {"ぴのたるする", "?を", 74},
    {"キーコード", "?の", 75},
    {"ASC", "?", 75},
    {"文字", "?の", 76},
    {"CHR", "?", 76},
    {"ソート", "?を", 77},
    {"数値ソート", "?を", 78},
    {"逆にする", "?を", 79},
    {"全角変換", "?を", 80},
    {"存在するか", "?が", 81},
    {"表ピックアップ", "?の,?列目から,?を", 82},
    {"表検索", "?の,?列目から,?を", 83},
    {"表検索次の値", "", 84},
    {"表検索クリア", "", 85},
    {"表曖昧検索", "?の,?列目から,?を", 86},
    {"共有保存", "?へ", 87},
    {"共有読込", "?を", 88},
    {"作業フォルダ", "?へ", 89},
    {"作業ディレクトリ", "", 89},
    {"暗号化して保存", "?を,?へ", 90},
    {"暗号解除して読込", "?に,?を", 91},
    {"文字数", "?の", 92},
    {"LEN", "?", 92},
    {"表最大値", "?の,?列目の", 93},
    {"表最小値", "?の,?列目の", 94},
    {"表平均値", "?の,?列目の", 95},
    {"表ソート", "?の,?列目を", 96},
    {"表数値ソート", "?の,?列目を", 97},
    {"表合計", "?の,?列目の", 98},
    {"切り取る", "?の,?までを", 99},
    {"タグ削除", "?から", 100},
    {"タグ切り出し", "?から,?の", 101},
    {"もし", "", 102},
    {"色選択", "", 103},
    {"起動して終了まで待機", "?を", 104},
    {"行挿入", "?の,?行目へ,?を", 105},
    {"行削除", "?の,?行目を", 106},
    {"表列挿入", "?の,?列目へ", 107},
    {"表列削除", "?の,?列目を", 108},
    {"エクセル起動", "", 109},
    {"エクセル開く", "?を", 110},
    {"エクセル保存", "?へ", 111},
    {"エクセル終了", "", 112},
    {"エクセル設定", "?を,?に", 113},
    {"エクセル得る", "?を,?に", 114},
    {"エクセルマクロ実行", "?を", 115},
    {"母艦印刷", "", 116},
    {"描画処理反映", "", 117},
    {"エラーを無視", "", 118},
    {"エラー処理設定", "?に", 119},
    {"エラーを警告", "", 120},
    {"エラーから復帰", "", 121},
    {"バイト数", "?の", 122},
    {"LENB", "?", 122},
    {"点描画", "?の,?へ", 123},
    {"ワード起動", "", 124},
    {"ワード開く", "?を", 125},
    {"ワード保存", "?へ", 126},
    {"ワード終了", "", 127},
    {"ワードブックマーク設定", "?を,?に", 128},
    {"ワード文字挿入", "?を", 129},
    {"ワード本文を得る", "", 130},
    {"ワードマクロ実行", "?を", 131},
    {"窓キャプチャー", "?へ,?を", 132},
    {"エクセル印刷", "", 133},
    {"ワード印刷", "", 134},
    {"圧縮", "?を,?へ", 135},
    {"解凍", "?を,?へ", 136},
    {"自己解凍書庫作成", "?を,?へ", 137},
    {"メール送信", "", 138},
    {"メール受信", "?へ", 139},
    {"イメージコピー", "?を,?の,?に", 140},
    {"その単語に特定", "?を", 141},
    {"曜日", "?の", 142},
    {"画面フェードアウト", "?で", 143},
    {"画面フェードイン", "?で", 144},
    {"RGB", "?,?,?", 145},
    {"ABS", "?", 146},
    {"CEIL", "?", 147},
    {"EXP", "?", 148},
    {"FLOOR", "?", 149},
    {"FRAC", "?", 150},
    {"INT", "?", 151},
    {"LN", "?", 152},
    {"LOG", "?,?", 153},
    {"POWER", "?,?", 154},
    {"ROUND", "?", 155},
    {"SQRT", "?", 156},
    {"TRUNC", "?", 157},
    {"RND", "", 158},
    {"乱数初期化", "?で", 159},
    {"三択", "?と", 160},
    {"終了処理設定", "?に", 161},
    {"レジストリ読む", "?を", 162},
    {"レジストリ書く", "?に", 163},
    {"レジストリ開く", "?の,?を", 164},
    {"レジストリ閉じる", "", 165},
    {"レジストリ値削除", "?を", 166},
    {"レジストリキー削除", "?を", 167},
    {"フォルダ列挙", "?の", 168},
    {"フォルダ選択", "", 169},
    {"パスを切り出す", "?から", 170},
    {"右端削除", "?から,?文字", 171},
    {"左端削除", "?から,?文字", 172},
    {"通貨形式に変換", "?を", 173},
    {"右寄せ", "?を,?桁で", 174},
    {"ゼロで埋める", "?を,?桁の", 175},
    {"拡張子を切り出す", "?から", 176},
    {"イメージ保存", "?へ,?を", 178},
    {"LOG2", "?", 179},
    {"LOG10", "?", 180},
    {"最前面", "?を", 181},
    {"最背面", "?を", 182},
    {"ウインドウ列挙", "", 183},
    {"ウィンドウ列挙", "", 183},
    {"エクスプローラーで開く", "?を", 184},
    {"ファイル日時", "?の", 185},
    {"ファイルサイズ", "?の", 186},
    {"正規表現マッチ", "?を,?で", 187},
    {"RE", "?,?", 187},
    {"RIGHT", "?,?", 188},
    {"LEFT", "?,?", 189},
    {"正規表現区切る", "?を,?で", 190},
    {"正規表現置換", "?を,?で", 191},
    {"正規表現入換", "?を,?で", 192},
    {"_P", "?", 193},
    {"数値として扱う", "?を", 194},
    {"文字列として扱う", "?を", 195},
    {"表重複項目削除", "?の,?列目をキーに", 196},
    {"大文字変換", "?を", 197},
    {"小文字変換", "?を", 198},
    {"なら", "", 200},
    {"ファイル合成", "?を, ?へ", 206},
    {"合成ファイル取り出す", "?から,?を", 207},
    {"DDE送信", "?の,?に,?を", 208},
    {"DDEサーバー作成", "?を呼ぶ,?という", 209},
    {"演奏状態", "", 210},
    {"ハッシュキー列挙", "?の", 211},
    {"辞書項目列挙", "?の", 212},
    {"辞書として扱う", "?を", 213},
    {"段落を切り出す", "?から,?番目の", 214},
    {"抜ける", "", 215},
    {"ARCTAN", "?", 216},
    {"ARCCOS", "?", 217},
    {"ARCSIN", "?", 218},
    {"HYPOT", "?,?", 219},
    {"サイクルからラジアン", "?を", 220},
    {"度からラジアン", "?を", 221},
    {"グラードからラジアン", "?を", 222},
    {"ラジアンからサイクル", "?を", 223},
    {"ラジアンから度", "?を", 224},
    {"ラジアンからグラード", "?を", 225},
    {"配列合計値", "?の", 226},
    {"SUM", "?", 226},
    {"配列平均値", "?の", 227},
    {"AVERAGE", "?", 227},
    {"配列分散値", "?の", 228},
    {"VAR", "?", 228},
    {"標準偏差値", "?の", 229},
    {"STDEV", "?", 229},
    {"ひらがな変換", "?を", 230},
    {"カタカナ変換", "?を", 231},
    {"FTP接続", "", 232},
    {"FTPアップロード", "?を,?へ", 233},
    {"FTPダウンロード", "?を,?へ", 234},
    {"FTP切断", "", 235},
    {"HTTPダウンロード", "?を,?へ", 236},
    {"表列コピー", "?の,?列目を", 237},
    {"表列貼付け", "?の,?列目に,?を", 238},
    {"配列最大値", "?の", 239},
    {"配列最小値", "?の", 240},
    {"簡易印刷", "?を", 241},
    {"中央へ移動", "?を", 242},
    {"垂直反転", "?を", 243},
    {"水平反転", "?を", 244},
    {"右回転", "?を", 245},
    {"ネガポジ反転", "?を", 246},
    {"グレイスケール変換", "?を", 247},
    {"ソラリゼーション", "?を", 248},
    {"明るさ補正", "?を,?度", 249},
    {"ガンマ補正", "?を,?度", 250},
    {"文字描画", "?の,?へ,?と", 251},
    {"画像回転", "?を,?度", 252},
    {"画像エッジ検出", "?を", 253},
    {"画像ボカシ", "?を,?度", 254},
    {"画像シャープ", "?を,?度", 255},
    {"画像セピア", "?を,?で", 256},
    {"イメージ半透明コピー", "?を,?の,?に,?パーセント", 257},
    {"線描画", "?の,?から,?へ", 258},
    {"四角形描画", "?の,?から,?へ", 259},
    {"円形描画", "?の,?から,?へ", 260},
    {"メニュー作成", "?を", 261},
    {"メニュー追加", "?に,?を", 262},
    {"タイマー設定", "?秒後に,?へ飛ぶ", 263},
    {"どれか尋ねる", "?が,?の", 264},
    {"メモ記入", "?の", 265},
    {"範囲を切り取る", "?の,?から,?までの", 266},
    {"英数半角変換", "?を", 267},
    {"全ファイル列挙", "?の", 268},
    {"ファイル名を切り出す", "?から", 269},
    {"改行で実行を止める", "", 270},
    {"INIファイル開く", "?の", 271},
    {"INIファイル閉じる", "", 272},
    {"INIファイル書く", "?を,?の,?へ", 273},
    {"INIファイル読む", "?に,?の,?を", 274},
    {"フォームの位置記録", "へ", 275},
    {"フォームの位置復元", "から", 276},
    {"左端を切り取る", "?から,?文字", 277},
    {"右端を切り取る", "?から,?文字", 278},
    {"判別して切り取る", "?の,?までを,?で", 279},
    {"足す", "?に,?を", 280},
    {"引く", "?から,?を", 281},
    {"掛ける", "?に,?を", 282},
    {"割る", "?を,?で", 283},
    {"大文字か", "?が", 284},
    {"数字か", "?が", 285},
    {"全角か", "?が", 286},
    {"ひらがなか", "?が", 287},
    {"カタカナか", "?が", 288},
    {"文字コードをEUCに変換", "?の", 290},
    {"文字コードをJISに変換", "?の", 291},
    {"文字コードをSJISに変換", "?の", 292},
    {"指定形式に変換", "?を,?の", 293},
    {"単語コピー", "?から,?へ", 294},
    {"関連付ける", "?を,?に,?として", 295},
    {"関連付けを削除", "?の", 296},
    {"追加保存", "?を,?へ", 297},
    {"表日付ソート", "?の,?列目を", 298},
    {"イメージ部分コピー", "?の,?を,?の,?に", 299},
    {"イメージ印刷", "?を", 300},
    {"リストから選択", "?を,?の", 301},
    {"時間加算", "?に,?を", 302},
    {"日付加算", "?に,?を", 303},
    {"日数差", "?と,?の", 304},
    {"秒差", "?と,?の", 305},
    {"母艦最大化", "", 306},
    {"母艦最小化", "", 307},
    {"母艦元のサイズ", "", 308},
    {"ボタンで選択", "?を,?の", 309},
    {"表条件抽出", "?を,?で", 310},
    {"表キー合成", "?の,?列目と,?の,?列目で", 311},
    {"フォント選択", "", 312},
    {"タイマー解除", "", 313},
    {"拡張子変更", "?を,?に", 314},
    {"母艦アイコン", "?を", 315},
    {"要素数", "?の", 317},
    {"繰り返し演奏", "?を", 318},
    {"画像ビット数変更", "?を,?ビットに", 319},
    {"FTP転送モード", "?の", 320},
    {"FTP作業フォルダ", "?へ", 321},
    {"FTPファイル削除", "?の", 322},
    {"FTPフォルダ削除", "?の", 323},
    {"FTPファイル列挙", "?の", 324},
    {"FTPフォルダ列挙", "?の", 325},
    {"FTPフォルダ作成", "?の", 326},
    {"送り仮名削除", "?から", 327},
    {"母艦全画面化", "", 328},
    {"座標色取得", "?の,?を", 329},
    {"配列シャッフル", "?を", 330},
    {"ハンドルを開く", "?で,?の", 331},
    {"ハンドルを一行読む", "?に,?の", 332},
    {"ハンドルへ一行書く", "?を,?の", 333},
    {"ハンドルを閉じる", "?の", 334},
    {"ハンドル最後か", "?の", 335},
    {"ハンドルを先頭に移動", "?の", 336},
    {"ハンドルを最後に移動", "?の", 337},
    {"MCI送信", "?を", 338},
    {"メッセージ送信", "?に,?と", 339},
    {"AND", "?と,?の", 340},
    {"OR", "?と,?の", 341},
    {"XOR", "?と,?の", 342},
    {"MOD", "?と,?の", 343},
    {"余り", "?と,?の", 343},
    {"SHR", "?を,?ビット", 344},
    {"右シフト", "?を,?ビット", 344},
    {"SHL", "?を,?ビット", 345},
    {"左シフト", "?を,?ビット", 345},
    {"HEX", "?", 346},
    {"ログる", "?を,?で", 347},
    {"カーソル表示", "?", 348},
    {"表行列交換", "?の", 349},
    {"表行数", "?の", 350},
    {"表列数", "?の", 351},
    {"母艦浮上", "", 352},
    {"ドライブ種類判定", "?の", 353},
    {"ネットワークコンピューター列挙", "?の", 354},
    {"共有フォルダ列挙", "?の", 355},
    {"TCP接続", "?へ", 356},
    {"TCP切断", "", 357},
    {"TCP接続状態", "", 358},
    {"TCP送信", "?を", 359},
    {"TCP受信処理設定", "?に", 360},
    {"TCPサーバー起動", "", 361},
    {"TCPサーバー終了", "", 362},
    {"TCPサーバー接続先列挙", "", 363},
    {"TCPサーバーから送信", "?へ,?を", 364},
    {"TCPサーバー受信処理設定", "?に", 365},
    {"ユーザー名取得", "", 366},
    {"コンピューター名取得", "", 367},
    {"IPアドレス取得", "?の", 368},
    {"条件分岐", "?で", 369},
    {"ネットワークコンピューター列挙ドメイン付き", "?の", 370},
    {"TCPサーバー接続処理設定", "?に", 371},
    {"ネットワークドメイン列挙", "", 372},
    {"文比較", "?と,?で", 373},
    {"マッチ", "?を,?で", 374},
    {"バイナリダンプ", "?を", 375},
    {"曜日を数値で得る", "?の", 376},
    {"システム時間", "", 377},
    {"BASE64エンコード", "?を", 378},
    {"BASE64デコード", "?を", 379},
    {"文字型DLL宣言", "?の,?を,?で", 380},
    {"母艦スタイル設定", "?に", 381},
    {"ファイル属性取得", "?の", 382},
    {"短いファイル名取得", "?の", 383},
    {"長いファイル名取得", "?の", 384},
    {"ファイル完全削除", "?を", 385},
    {"和暦に変換", "?を", 389},
    {"DLLを利用", "?の,?を,?の,?として", 390},
    {"表列指定置換", "?の,?列目にある,?を,?に", 391},
    {"表列移動", "?の,?列目と,?列目を", 392},
    {"変数名列挙", "?以上の", 393},
    {"テーブルタグで囲む", "?を,?で", 394},
    {"NOT", "?の", 395},
    {"タスクトレイへアイコン表示", "?", 396},
    {"入れる", "?を,?に", 397},
    {"代入", "?を,?に", 397},
    {"続ける", "", 398},
    {"関数定義", "?を,?で", 399},
    {"引数取得", "?に", 400},
    {"乗せ換える", "?を,?の上へ", 401},
    {"乗せる", "?を,?へ", 401},
    {"Tエディタ設定", "?の", 402},
    {"Tエディタ設定を保存", "?を,?へ", 403},
    {"Tエディタ設定を読込", "?を,?から", 404},
    {"TCPサーバーから切断", "?を", 405},
    {"最大化", "?を", 406},
    {"最小化", "?を", 407},
    {"フォーム元のサイズ", "?を", 408},
    {"BEEP", "", 409},
    {"出現回数", "?で,?の", 410},
    {"CMYK", "?,?,?,?", 411},
    {"行揃え", "?を,?バイトで", 412},
    {"数列か", "?が", 413},
    {"ループ", "?で", 414},
    {"バイナリ取得", "?の,?を,?形式で", 415},
    {"バイナリ設定", "?を,?の,?に,?形式で", 416},
    {"レジストリのバイナリを読む", "?を,?つ", 417},
    {"レジストリにバイナリを書く", "?を,?に,?つ", 418},
    {"ハンドルを移動", "?の,?に", 419},
    {"ハンドルにバイナリを書く", "?を,?に,?つ", 420},
    {"ハンドルにバイナリを読む", "?へ,?を,?つ", 421},
    {"ハンドルを詳しく開く", "?に,?を,?で", 422},
    {"レジストリのDWORDを読む", "?を", 423},
    {"レジストリにDWORDを書く", "?を,?に", 424},
    {"アイコン抽出", "?の,?を,?に", 425},
    {"FTPファイル属性変更", "?を,?に", 426},
    {"FTP親フォルダ移動", "", 427},
    {"作る", "?を", 428},
    {"コピー", "?を", 429},
    {"クリップボード取得", "", 430},
    {"MIDB", "?,?,?", 431},
    {"レジストリサブキー取得", "", 432},
    {"FTPファイル情報", "?の", 433},
    {"タブ追加", "?に,?の", 434},
    {"ブラウザ進む", "?の", 435},
    {"ブラウザ戻る", "?の", 436},
    {"タブ有効変更", "?を,?に", 437},
    {"単置換", "?で,?個目の,?を,?に", 438},
    {"文字表示", "?の,?へ,?と", 439},
    {"オブジェクト丸く", "?で,?の", 440},
    {"XMLテキストデータ取得", "?の,?を", 441},
    {"XMLテキストデータ設定", "?の,?に,?を", 442},
    {"XML属性データ取得", "?の,?を", 443},
    {"XML属性データ設定", "?の,?に,?を", 444},
    {"XML切り出し", "?から,?の", 445},
    {"全フォルダ列挙", "?の", 446},
    {"FTPファイル名変更", "?から,?へ", 448},
    {"ツリーアイテム追加", "?に,?の", 449},
    {"ツリーアイテム削除", "?の,?を", 450},
    {"ツリー展開", "?の,?を", 451},
    {"ツリー折りたたむ", "?の,?を", 452},
    {"XMLパス形式で取得", "?を", 453},
    {"エクセルCSV形式保存", "?へ", 454},
    {"メニューパス作成", "?を", 455},
    {"文字コード変換", "?の,?から,?へ", 456},
    {"メールヘッダエンコード", "?を", 457},
    {"メールヘッダデコード", "?を", 458},
    {"MBXメッセージ取得", "?から", 459},
    {"HTTPポスト", "?を,?へ", 460},
    {"タブ位置変更", "?で,?に", 461},
    {"グリッド一行選択変更", "?で,?に", 462},
    {"リッチエディタ選択属性変更", "?の", 463},
    {"DB詳細接続", "?で", 464},
    {"DB切断", "", 465},
    {"DBSQL", "?と", 466},
    {"DB問い合わせ", "?と", 466},
    {"DB全部取得", "", 467},
    {"DB先頭", "", 468},
    {"DB最後", "", 469},
    {"DB次", "", 470},
    {"DB前", "", 471},
    {"DB最後判定", "", 472},
    {"DB先頭判定", "", 473},
    {"DBタブ区切りで全部取得", "", 474},
    {"DBレコード取得", "", 475},
    {"DBタブ区切りでレコード取得", "", 476},
    {"DBフィールド取得", "?番目の", 477},
    {"DB接続", "", 478},
    {"DB検索", "?の,?から,?で", 479},
    {"DBフィールド数取得", "", 481},
    {"リッチエディタ保存", "?を,?へ", 482},
    {"フォント一覧を取得", "", 483},
    {"画像平面回転", "?を,?度", 484},
    {"MML演奏", "?を", 485},
    {"プリンタ設定", "", 486},
    {"用紙縦サイズ取得", "", 487},
    {"用紙横サイズ取得", "", 488},
    {"プリンタ描画開始", "?で", 489},
    {"プリンタ描画終了", "", 490},
    {"プリンタ線", "?から,?へ", 491},
    {"プリンタ四角形", "?から,?へ", 492},
    {"プリンタ円形", "?から,?へ", 493},
    {"プリンタ文字描画", "?を,?へ", 494},
    {"プリンタ画像描画", "?を,?へ", 495},
    {"プリンタ文字幅取得", "?の", 496},
    {"プリンタ文字高取得", "?の", 497},
    {"フォルダ拡張選択", "?の", 498},
    {"FTPフォルダアップロード", "?を,?へ", 499},
    {"表完全一致ピックアップ", "?の,?列目から,?を", 500},
    {"タブ区切りに変換", "?を", 501},
    {"カンマ区切りに変換", "?を", 502},
    {"ペンスタイル設定", "?に", 503},
    {"塗りスタイル設定", "?に", 504},
    {"角丸四角形", "?から,?へ,?の", 505},
    {"角丸四角形描画", "?に,?から,?へ,?の", 506},
    {"多角形", "?の", 507},
    {"多角形描画", "?に,?の", 508},
    {"元に戻す実行", "?の", 509},
    {"選択文字列切り取り", "?の", 510},
    {"選択文字列コピー", "?の", 511},
    {"選択文字列貼り付け", "?の", 512},
    {"全て選択を実行", "?の", 513},
    {"表反転", "?の", 514},
    {"イメージサイズ変更", "?を,?に", 515},
    {"ここから", "", 516},
    {"ここまで", "", 517},
    {"ローカル変数", "?を", 518},
    {"引数得る", "?に,?番目の", 519},
    {"ぴのたる実行ファイル作成", "?と,?から,?へ", 520},
    {"ぴのたるミニ実行ファイル作成", "?と,?から,?へ", 521},
    {"表辞書順ソート", "?の,?列目を", 522},
    {"URL展開", "?を,?で", 523},
    {"絶対パス展開", "?を,?で", 524},
    {"項目記入", "?を", 525},
    {"SJISからUTF8に変換", "?を", 526},
    {"UTF8からSJISに変換", "?を", 527},
    {"ダイアログ表示", "?を", 528},
    {"部品検索", "?の", 529},
    {"タブ削除", "?の,?を", 530},
    {"画像対応形式取得", "", 531},
    {"エクセルアクティブ", "?の,?を", 533},
    {"エクセルシートアクティブ", "?を", 534},
    {"エクセルセル選択", "?から,?を", 535},
    {"エクセル貼り付け", "", 536},
    {"エクセル印刷プレビュー", "", 537},
    {"エクセル一括設定", "?を,?へ", 538},
    {"エクセル一括取得", "?から,?を", 539},
    {"ブラウザHTML取得", "?の", 540},
    {"ブラウザHTML書く", "?へ,?を", 541},
    {"フォーム閉じる", "?の", 542},
    {"MD5取得", "?の", 543},
    {"CRC16取得", "?の", 544},
    {"CRC32取得", "?の", 545},
    {"特殊フォルダ取得", "?の", 532},
};
// Ties the table to kBuiltinCommandCount, which sizes the start, slots and normal arrays below.
// Adding or removing a row without changing that count fails the build here instead of leaving
// index arrays that don't match the table.
static_assert(std::size(kCommands) == kBuiltinCommandCount);

// The stored names of the commands and an index over them, made by the
// compiler: each name normalised as every name looked up is
// (WriteNormalName).
constexpr uint32_t StoredHash(std::string_view name) {
  // This is the 32-bit FNV-1a hash. The same function builds the index at compile time and hashes
  // the name at lookup, so both sides always agree.
  uint32_t h = 2166136261u;
  // Each byte is widened through unsigned char, so bytes at or above 0x80 (every CP932 lead byte)
  // hash the same whether or not plain char is signed.
  for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

// Sizes the name store to the total that WriteNormalName reports for every command name when given
// no destination buffer. MakeStoredCommandNames later writes those same names back to back into an
// array of exactly this many bytes.
constexpr size_t kStoredBytes = [] {
  size_t n = 0;
  for (const BuiltinCommand& command : kCommands) n += WriteNormalName(command.name, nullptr);
  return n;
}();

// Open addressing: a slot holds a command's index in its low bits and the
// high bits of its name's hash, so a probe reads no name that cannot match.
constexpr size_t kIndexSlots = 2048;
// Eleven bits, because 1 << 11 == 2048 == kIndexSlots. The same mask picks the home slot from a
// hash and the command index from a slot, and the other 21 bits of a slot hold the hash's high
// bits.
constexpr uint32_t kIndexBits = 11;
// A free slot is all ones. A real entry can never equal it: the assert below keeps every index at
// most 2046, so the low 11 bits of an entry are never all set.
constexpr uint32_t kFreeSlot = ~0u;
// At most 1024 commands fill at most half the 2048 slots. Each insertion and each lookup probe
// therefore reaches a free slot and ends, and the second condition keeps every index below 2^11 so
// it fits the low bits.
static_assert(kBuiltinCommandCount * 2 <= kIndexSlots && kBuiltinCommandCount < (1u << kIndexBits));

// Holds the normalised command names and the hash index over them, built once at compile time.
// Each array is indexed by position in kCommands, not by command id.
struct StoredCommandNames {
  // All stored names concatenated in table order, with no separators or terminators. The start
  // offsets are the only way to find where a name ends.
  std::array<char, kStoredBytes> bytes{};
  // start[i] is where name i begins, and start[i + 1] is where it ends. The extra last entry marks
  // the end of the final name. uint16_t is enough because kStoredBytes is asserted below 65536.
  std::array<uint16_t, kBuiltinCommandCount + 1> start{};
  // The open-addressing table, with each slot either kFreeSlot or (hash high bits | command
  // index).
  std::array<uint32_t, kIndexSlots> slots{};
  // The stored name normalises to itself (not so where okurigana followed
  // single-byte characters after a dropped run: 文字コードをEUCに変換).
  std::array<bool, kBuiltinCommandCount> normal{};

  // Returns the bytes between consecutive offsets. For example, with start[3] == 40 and start[4]
  // == 52, name 3 is the 12 bytes at offset 40.
  constexpr std::string_view Name(size_t index) const {
    return std::string_view(bytes.data() + start[index], start[index + 1] - start[index]);
  }
};

// Builds the store in three passes: write every normalised name and its offset, then check whether
// each stored name is a fixed point of normalisation, then insert every index into the hash table.
// The later passes read names through Name, so the offsets must be complete before they run.
constexpr StoredCommandNames MakeStoredCommandNames() {
  StoredCommandNames names;
  size_t used = 0;
  for (size_t i = 0; i < kBuiltinCommandCount; ++i) {
    // The offset is recorded before writing, so it is where this name starts; used then advances
    // past it.
    names.start[i] = static_cast<uint16_t>(used);
    used += WriteNormalName(kCommands[i].name, names.bytes.data() + used);
  }
  // Closes the last name so that Name(kBuiltinCommandCount - 1) has an end offset.
  names.start[kBuiltinCommandCount] = static_cast<uint16_t>(used);
  for (size_t i = 0; i < kBuiltinCommandCount; ++i) {
    // Normalises the already-stored name a second time and compares the result with itself.
    // normal[i] is true only when the two match byte for byte.
    const std::string_view stored = names.Name(i);
    // Sized 256 bytes. A stored name longer than that is not renormalised; size stays 0 and the
    // name is marked not normal, unless it is empty.
    std::array<char, 256> again{};
    const size_t size = stored.size() <= again.size() ? WriteNormalName(stored, again.data()) : 0;
    names.normal[i] = size == stored.size() && std::string_view(again.data(), size) == stored;
  }
  // Marks every slot free before inserting, since the brace default above leaves slots at zero,
  // and zero would read as command 0 with hash high bits of zero.
  for (uint32_t& slot : names.slots) slot = kFreeSlot;
  for (size_t i = 0; i < kBuiltinCommandCount; ++i) {
    const uint32_t hash = StoredHash(names.Name(i));
    // Linear probing from the hash's low 11 bits. When several names collide, each later one takes
    // the next free slot after the chain.
    size_t at = hash & (kIndexSlots - 1);
    while (names.slots[at] != kFreeSlot) at = (at + 1) & (kIndexSlots - 1);
    // Packs the entry. For a hash of 0x12345ABC, the home slot is 0x2BC and the entry is
    // 0x12345800 | i. If two rows normalised to the same stored name, the one inserted first sits
    // earlier on the shared probe chain, so lookups return the lower index.
    names.slots[at] = (hash & ~((1u << kIndexBits) - 1)) | static_cast<uint32_t>(i);
  }
  return names;
}

// A constexpr variable, so all three passes run in the compiler and the program starts with the
// finished table and needs no runtime set-up.
constexpr StoredCommandNames kStoredNames = MakeStoredCommandNames();
// Keeps every offset in start within uint16_t. Past 65535 bytes, the static_cast in
// MakeStoredCommandNames would wrap the offsets.
static_assert(kStoredBytes < 65536);

// Builds an assignable word with a literal initial value. The parameters come as tag then value,
// but the brace list follows the struct's own field order (name, value, tag, …). The -1 colour
// index and Desktop folder are read only for SystemColor and Folder words, so they have no effect
// here.
constexpr SystemWordDef Var(int no, std::string_view name, std::string_view tag, std::string_view value,
                            HeldWord held = HeldWord::None) {
  return {name, value, tag, no, false, ComputedValue::None, -1, SpecialFolder::Desktop, held};
}

// Same as Var except the fifth field is true, marking the word constant. Nothing in this file
// reads that flag; it goes out through SystemWords.
constexpr SystemWordDef Const(int no, std::string_view name, std::string_view tag, std::string_view value,
                              HeldWord held = HeldWord::None) {
  return {name, value, tag, no, true, ComputedValue::None, -1, SpecialFolder::Desktop, held};
}

// Makes a string-tagged, non-constant word with no literal value. SystemWordInitialValue later
// turns the index into a decimal colour through the platform, so the index must be one that the
// platform's SystemColor accepts.
constexpr SystemWordDef SysColor(int no, std::string_view name, int index) {
  return {name, "", "s", no, false, ComputedValue::SystemColor, index, SpecialFolder::Desktop, HeldWord::None};
}

// Leaves the choice of constant or variable to the caller. In the table, screen width and height
// are variables, while command line, OS text and the two paths are constants.
constexpr SystemWordDef Computed(int no, std::string_view name, bool constant, std::string_view tag,
                                 ComputedValue source) {
  return {name, "", tag, no, constant, source, -1, SpecialFolder::Desktop, HeldWord::None};
}

// Each special-folder word is a string constant. Its path comes from the platform at
// initialisation, with a trailing slash added there.
constexpr SystemWordDef FolderConst(int no, std::string_view name, SpecialFolder folder) {
  return {name, "", "s", no, true, ComputedValue::Folder, -1, folder, HeldWord::None};
}

// System variables and constants in registration order.
constexpr SystemWordDef kSystemWords[] = {
    Var(0, "そして", "", "", HeldWord::AndThen),
    // Scripts set 終了不可能 (in the exit label) to keep the main window open,
    // so it is assignable, not a read-only constant.
    Var(1, "終了不可能", "e", "0", HeldWord::PreventClose),
    Const(2, "回数", "e", "0", HeldWord::LoopCount),
    Const(3, "エラーメッセージ", "s", "", HeldWord::ErrorMessage),
    Const(4, "エラー行", "e", "", HeldWord::ErrorLine),
    Var(5, "タブ文字の個数", "e", "8", HeldWord::TabWidth),
    Var(6, "禁則処理の行頭禁止文字", "s", "、。，．・？！゛゜ヽヾゝゞ々ー）］｝」』!),.:;?]}｡｣､･ｰﾞﾟ", HeldWord::NoLineStartChars),
    Var(7, "マッチ数", "e", "", HeldWord::MatchCount),
    Var(8, "ダイアログキャンセルの値", "s", "", HeldWord::DialogCancelValue),
    Var(9, "ダイアログIMEの状態", "e", "0", HeldWord::DialogImeState),
    Var(10, "ダイアログ初期値", "s", "", HeldWord::DialogInitialValue),
    Const(11, "属性なし", "e", "128"),
    Const(12, "読取専用ファイル", "e", "1"),
    Const(13, "隠しファイル", "e", "2"),
    Const(14, "アーカイブファイル", "e", "32"),
    Var(15, "表フィールド名", "e", "0", HeldWord::TableFieldNames),
    Var(16, "表示出力先", "s", "", HeldWord::ShowOutputFile),
    Var(17, "文字色", "s", "0", HeldWord::TextColor),
    Var(18, "文字サイズ", "e", "12", HeldWord::TextSize),
    Var(19, "文字書体", "s", "ＭＳ ゴシック", HeldWord::TextFont),
    Var(20, "ペン色", "s", "0", HeldWord::PenColor),
    Var(21, "ペン太さ", "e", "2", HeldWord::PenWidth),
    Var(22, "塗り色", "e", "0", HeldWord::FillColor),
    Var(23, "JPEG圧縮率", "e", "100", HeldWord::JpegQuality),
    Var(24, "部品配置間隔", "e", "8", HeldWord::PartSpacing),
    Const(25, "マウスX", "e", "0", HeldWord::MouseX),
    Const(26, "マウスY", "e", "0", HeldWord::MouseY),
    Const(27, "押されたキー", "e", "0", HeldWord::PressedKey),
    Const(28, "押された特殊キー", "e", "", HeldWord::PressedShiftKeys),
    Const(29, "イベントオブジェクト", "s", "", HeldWord::EventObject),
    Const(30, "イベントの値", "s", "", HeldWord::EventValue),
    Var(34, "枠なし", "e", "0"),
    Var(35, "枠固定", "e", "1"),
    Var(36, "枠可変", "e", "2"),
    Var(37, "ダイアログスタイル", "e", "3"),
    Var(31, "ブラウザURL移動許可", "e", "1", HeldWord::BrowserAllowNavigate),
    Var(32, "ブラウザ移動先URL", "s", "", HeldWord::BrowserTargetUrl),
    Var(33, "ブラウザ新規ブラウザ", "s", "", HeldWord::BrowserNewWindow),
    Var(38, "縦", "s", "縦"),
    Var(39, "横", "s", "横"),
    Var(40, "両方", "s", "両方"),
    Var(41, "IMEオン", "e", "1"),
    Var(42, "IMEオフ", "e", "0"),
    Var(43, "IMEひらがな", "e", "2"),
    Var(44, "IMEカタカナ", "e", "3"),
    Var(45, "IME半角カタカナ", "e", "4"),
    Var(46, "演奏繰り返し", "e", "0", HeldWord::MediaRepeat),
    Var(47, "DBプロバイダ", "s", "", HeldWord::DbProvider),
    Var(48, "DBデータソース", "s", "", HeldWord::DbDataSource),
    Var(49, "DBユーザーID", "s", "", HeldWord::DbUserId),
    Var(50, "DBパスワード", "s", "", HeldWord::DbPassword),
    Var(51, "DB_ACCESS2000", "s", "Microsoft.Jet.OLEDB.4.0"),
    Var(52, "DB_ORACLE", "s", "MSDAORA"),
    Var(53, "DB_SQLSERVER", "s", "SQLOLEDB"),
    Var(54, "圧縮オプション", "s", "-a1 -r2 -x1 -l1 -jp1 -o2 -ji0", HeldWord::CompressOptions),
    Var(55, "解凍オプション", "s", "-a1 -r2 -x1 -jp1 -c0 -m1", HeldWord::ExtractOptions),
    Var(56, "自己解凍書庫オプション", "s", "-x1 -r2 -gx0 -gw4", HeldWord::SfxOptions),
    Var(57, "メールホスト", "s", ""),
    Var(58, "メールID", "s", ""),
    Var(59, "メールパスワード", "s", ""),
    Var(60, "メールタイトル", "s", ""),
    Var(61, "メール本文", "s", ""),
    Var(62, "メール添付ファイル", "s", ""),
    Var(63, "メール送信先", "s", ""),
    Var(64, "メールBCC", "s", ""),
    Var(65, "メールCC", "s", ""),
    Var(66, "メール送信元", "s", ""),
    Var(67, "メール送信者名", "s", ""),
    Var(68, "メールサーバーから削除", "s", "1"),
    Var(69, "メール認証方式", "s", ""),
    Var(70, "FTPホスト", "s", ""),
    Var(71, "FTPユーザーID", "s", ""),
    Var(72, "FTPパスワード", "s", ""),
    Var(73, "FTP接続方式", "s", ""),
    Var(74, "進行度表示ダイアログ", "e", "1", HeldWord::ShowProgressDialog),
    Var(75, "TCPポート", "s", ""),
    Var(76, "TCPサービス名", "s", ""),
    Var(77, "TCP文字列", "s", ""),
    Var(78, "TCP送信元", "s", ""),
    Const(79, "HKEY_CLASSES_ROOT", "e", "0"),
    Const(80, "HKEY_CURRENT_USER", "e", "1"),
    Const(81, "HKEY_LOCAL_MACHINE", "e", "2"),
    Const(82, "HKEY_USERS", "e", "3"),
    Var(83, "DDEファイル名", "s", "", HeldWord::DdeFileName),
    Var(84, "DDE文字列", "s", "", HeldWord::DdeText),
    Var(85, "オン", "e", "1"),
    Var(86, "オフ", "e", "0"),
    Var(87, "はい", "e", "1"),
    Var(88, "いいえ", "e", "0"),
    Var(89, "キャンセル", "e", "2"),
    Var(90, "改行", "s", "\r\n"),
    Var(91, "それ", "", "", HeldWord::Sore),
    Var(92, "そ", "", "", HeldWord::So),
    Var(93, "赤色", "s", "#FF0000"),
    Var(94, "青色", "s", "#0000FF"),
    Var(95, "黒色", "s", "#000000"),
    Var(96, "白色", "s", "#FFFFFF"),
    Var(97, "黄色", "s", "#FFFF00"),
    Var(98, "緑色", "s", "#00FF00"),
    Var(99, "紫色", "s", "#FF00FF"),
    Var(100, "灰色", "s", "#CCCCCC"),
    Var(101, "水色", "s", "#00FFFF"),
    Var(102, "茶色", "s", "#993300"),
    Var(103, "オレンジ色", "s", "#FF3300"),
    Var(104, "肌色", "s", "#FFCC99"),
    // System colours, by index.
    SysColor(105, "ウィンドウ色", 4),
    SysColor(106, "ウインドウ色", 4),
    SysColor(107, "デスクトップ色", 1),
    SysColor(108, "アクティブ色", 2),
    SysColor(109, "非アクティブ色", 3),
    SysColor(110, "選択色", 13),
    SysColor(111, "スクロールバー色", 0),
    SysColor(112, "背景色", 1),
    SysColor(113, "ウィンドウ背景色", 5),
    Computed(131, "デスクトップの幅", false, "e", ComputedValue::ScreenWidth),
    Computed(132, "デスクトップの高さ", false, "e", ComputedValue::ScreenHeight),
    Computed(133, "コマンドライン引数", true, "s", ComputedValue::CommandLine),
    Var(134, "ぴのたるバージョン", "s", kPinotaruVersion),
    Var(135, "ぴのたる最終更新日", "s", kPinotaruReleaseDate),
    Computed(136, "OS", true, "s", ComputedValue::OsText),
    Computed(114, "母艦のパス", true, "s", ComputedValue::ScriptFolder),
    Computed(115, "ランタイムのパス", true, "s", ComputedValue::RuntimeFolder),
    FolderConst(116, "デスクトップのパス", SpecialFolder::Desktop),
    FolderConst(117, "デスクトップ", SpecialFolder::Desktop),
    FolderConst(118, "マイドキュメントのパス", SpecialFolder::Personal),
    FolderConst(119, "マイドキュメント", SpecialFolder::Personal),
    FolderConst(120, "スタートメニューのパス", SpecialFolder::StartMenu),
    FolderConst(121, "スタートアップのパス", SpecialFolder::Startup),
    FolderConst(122, "SENDTOのパス", SpecialFolder::SendTo),
    FolderConst(123, "WINDOWSのパス", SpecialFolder::Windows),
    FolderConst(124, "SYSTEMのパス", SpecialFolder::System),
    FolderConst(125, "TEMPのパス", SpecialFolder::Temp),
    FolderConst(126, "お気に入りのパス", SpecialFolder::Favorites),
    FolderConst(127, "最近使ったファイルのパス", SpecialFolder::Recent),
    FolderConst(128, "フォントパス", SpecialFolder::Fonts),
    FolderConst(129, "マイミュージックのパス", SpecialFolder::MyMusic),
    FolderConst(130, "マイピクチャーのパス", SpecialFolder::MyPictures),
};
// Ties the system-word table to kSystemWordCount in the same way the command table is tied to its
// count. The word numbers are not in order here (114–115 follow 136), so this counts rows, not the
// largest number.
static_assert(std::size(kSystemWords) == kSystemWordCount);

// Adds '/' unless the path already ends in one. For example, "/tmp" becomes "/tmp/" and "/tmp/"
// stays as it is. An empty path becomes "/", and a path ending in '\\' still gets '/' appended.
std::string WithTrailingSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

// The span covers every row in registration order, aliases included. Positions in it are the
// indexes that FindBuiltinCommand returns.
std::span<const BuiltinCommand> BuiltinCommands() { return kCommands; }

// The name must already be in stored form, since it is compared byte for byte with the normalised
// names. The result is the row's position in kCommands, not the id shared by aliases, or -1 when
// no stored name matches.
int FindBuiltinCommand(std::string_view storedName) {
  const uint32_t hash = StoredHash(storedName);
  // The hash bits above the 11 index bits, compared with each slot's high bits to filter entries.
  const uint32_t high = hash & ~((1u << kIndexBits) - 1);
  // Follows the same probe sequence that insertion used. The loop has no other bound and ends only
  // at a match or a free slot, one of which always exists because at least half the slots are
  // free.
  for (size_t at = hash & (kIndexSlots - 1);; at = (at + 1) & (kIndexSlots - 1)) {
    const uint32_t slot = kStoredNames.slots[at];
    // Reaching a free slot means the name would have been placed here or earlier, so it is not in
    // the table.
    if (slot == kFreeSlot) return -1;
    // Different high hash bits mean a different name, so the stored bytes are not read. Equal high
    // bits can still be a collision, which the byte comparison below settles.
    if ((slot & ~((1u << kIndexBits) - 1)) != high) continue;
    const size_t index = slot & ((1u << kIndexBits) - 1);
    // Among rows with an identical stored name, this returns the one met first on the chain, which
    // is the lower index.
    if (kStoredNames.Name(index) == storedName) return static_cast<int>(index);
  }
}

// Out-of-range indexes give false rather than reading past normal.
bool BuiltinCommandStoredNameIsNormal(size_t index) {
  return index < kBuiltinCommandCount && kStoredNames.normal[index];
}

// Out-of-range indexes give an empty view. The view points into the compile-time store, so it
// stays valid for the life of the program.
std::string_view BuiltinCommandStoredName(size_t index) {
  return index < kBuiltinCommandCount ? kStoredNames.Name(index) : std::string_view();
}

// Rows in table order; each row's number field is not its position in this span.
std::span<const SystemWordDef> SystemWords() { return kSystemWords; }

// Sets a fixed command line and one path per SpecialFolder value, in the enum's order (noted
// beside each entry). Each path already ends in '/', so WithTrailingSlash leaves them unchanged.
FixedPlatformValues::FixedPlatformValues()
    : commandLine{"/opt/pinotaru/pinotaru", "/home/user/script.pnt"},
      folders{
          "/home/user/Desktop/",                   // Desktop
          "/home/user/Documents/",                 // Personal
          "/home/user/.local/share/applications/", // StartMenu
          "/home/user/.config/autostart/",         // Startup
          "/home/user/.local/share/SendTo/",       // SendTo
          "/usr/",                                 // Windows
          "/usr/lib/",                             // System
          "/tmp/",                                 // Temp
          "/home/user/.local/share/Favorites/",    // Favorites
          "/home/user/.local/share/recent/",       // Recent
          "/usr/share/fonts/",                     // Fonts
          "/home/user/Music/",                     // MyMusic
          "/home/user/Pictures/",                  // MyPictures
      } {}

// Passes the index straight to platform::ClassicSystemColor, with no range check in this method.
std::uint32_t FixedPlatformValues::SystemColor(int index) const {
  return platform::ClassicSystemColor(index);
}

// Uses the enum's numeric value as the index into folders. A value past the end gives an empty
// string, which WithTrailingSlash in SystemWordInitialValue then turns into "/".
std::string FixedPlatformValues::SpecialFolderPath(SpecialFolder folder) const {
  auto i = static_cast<std::size_t>(folder);
  return i < folders.size() ? folders[i] : std::string();
}

// Chooses the initial text from the word's computed kind; the tag and constant flag are not read.
// Words with ComputedValue::None return their literal. All other kinds ask the platform or the
// caller, so results can differ between runs.
std::string SystemWordInitialValue(const SystemWordDef& word, const IPlatformValues& platform,
                                   std::string_view commandLineText, std::string_view scriptFolder) {
  switch (word.computed) {
    case ComputedValue::None:
      return std::string(word.initialValue);
    case ComputedValue::SystemColor:
      // Formats the platform's colour as an unsigned decimal. For example, 0x00FFFFFF becomes
      // "16777215".
      return std::to_string(platform.SystemColor(word.systemColor));
    case ComputedValue::ScreenWidth:
      return std::to_string(platform.ScreenWidth());
    case ComputedValue::ScreenHeight:
      return std::to_string(platform.ScreenHeight());
    case ComputedValue::CommandLine:
      // Uses the text the caller passes, not the commandLine member of FixedPlatformValues.
      return std::string(commandLineText);
    case ComputedValue::OsText:
      return platform.OsText();
    case ComputedValue::RuntimeFolder:
      // The runtime folder gets a trailing slash. The script folder below is returned exactly as
      // the caller gives it, with no slash added.
      return WithTrailingSlash(platform.RuntimeFolder());
    case ComputedValue::ScriptFolder:
      return std::string(scriptFolder);
    case ComputedValue::Folder:
      // Folder words read the folder field set by FolderConst; for every other kind that field is
      // ignored.
      return WithTrailingSlash(platform.SpecialFolderPath(word.folder));
  }
  // Reached only when computed holds a value outside the listed enumerators; it falls back to the
  // literal value.
  return std::string(word.initialValue);
}

}  // namespace pino
