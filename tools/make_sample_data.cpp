// Writes a new database file full of made-up people and meeting places, for trying the program,
// for screenshots and for timing it on a file of full size (32767 is the largest ID the program
// can carry). The same series always gives the same file, byte for byte in every row.
//
// Every text here is invented. Mail and web addresses use the example domains only, and every
// character is one that Shift_JIS can hold, so the CSV export has nothing to stumble over.
#include "core/PersonFields.h"
#include "db/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{

// readNumber holds --contacts to 0 through this bound, and people get IDs 1 to N in the order they
// were added.
constexpr int MaxContacts = 32767; // IDs are 16-bit in the program
constexpr int MaxPlaces = 998;     // 999 is the code of 全て, every place, in the filter
constexpr int DefaultContacts = 32767;
constexpr int DefaultPlaces = 200;
// Seeds the single engine when --series is absent; main accepts any 32-bit unsigned value in its
// place.
constexpr std::uint32_t DefaultSeries = 19990413;

// Every literal below is UTF-8 source text, so kana, kanji and full-width signs reach the QString
// unchanged.
QString u(const char* text)
{
    return QString::fromUtf8(text);
}

// The standard distributions differ between library implementations; drawing from the engine
// ourselves keeps a series' file the same wherever the tool is built. For the same reason no
// expression below draws twice: the order in which C++ evaluates operands is unspecified.
class Dice
{
public:
    // The series is the only input to every random choice in the tool, so each draw added, removed
    // or reordered anywhere shifts all values drawn after it and changes the file for every
    // series.
    explicit Dice(std::uint32_t series) : m_engine(series) {}

    // A whole number in [0, n).
    std::uint32_t below(std::uint32_t n)
    {
        // Rejection sampling: limit is the largest multiple of n not above 2^32, and draws at or
        // past it are thrown away so every remainder is equally likely. For n = 3, 2^32 mod 3 is
        // 1, so only 4294967295 is redrawn. n must be at least 1.
        const std::uint64_t range = std::uint64_t(1) << 32;
        const std::uint64_t limit = range - range % n;
        for (;;) {
            const std::uint64_t v = m_engine();
            if (v < limit)
                return std::uint32_t(v % n);
        }
    }
    // Inclusive at both ends, and high must not be below low: between(1, 8) draws below(8) and
    // gives 1 to 8.
    int between(int low, int high) { return low + int(below(std::uint32_t(high - low + 1))); }
    // True with the given chance in percent (two decimals are honoured).
    bool chance(double percent) { return below(10000) < std::uint32_t(percent * 100); }
    // One draw picks a uniform index; std::size lets the same template take C arrays and
    // std::array.
    template <typename List> const auto& pick(const List& list)
    {
        return list[below(std::uint32_t(std::size(list)))];
    }
    // Draws one digit per character, left to right, so digits(4) spends four draws; leading zeros
    // stay, as in 0042.
    QString digits(int count)
    {
        QString text;
        for (int i = 0; i < count; ++i)
            text += QChar(char16_t(u'0' + below(10)));
        return text;
    }
    // Fisher–Yates from the back: position i - 1 swaps with a uniform one in [0, i), which spends
    // size - 1 draws and gives every order the same chance.
    template <typename List> void shuffle(List& list)
    {
        for (std::size_t i = list.size(); i > 1; --i)
            std::swap(list[i - 1], list[below(std::uint32_t(i))]);
    }

private:
    // mt19937 yields 32-bit values, which below relies on when it treats 2^32 as the whole range.
    std::mt19937 m_engine;
};

// Picks an index with chances falling off with rank, as the popularity of family names and
// of the places where one meets people does.
class SkewedPick
{
public:
    // Rank r weighs 1000000 / (r + 3): rank 0 gets 333333, rank 1 gets 250000, rank 2 gets 200000,
    // so the first rank is only a third heavier than the second. count must be at least 1, since
    // operator() reads the last sum.
    explicit SkewedPick(std::size_t count)
    {
        std::uint32_t sum = 0;
        for (std::size_t rank = 0; rank < count; ++rank) {
            sum += std::uint32_t(1000000 / (rank + 3));
            m_cumulative.push_back(sum);
        }
    }
    // upper_bound finds the first running sum above the draw. With sums 333333, 583333, 783333, a
    // draw of 333332 gives index 0 and 333333 gives index 1.
    std::size_t operator()(Dice& dice) const
    {
        const std::uint32_t at = dice.below(m_cumulative.back());
        return std::size_t(std::upper_bound(m_cumulative.begin(), m_cumulative.end(), at) -
                           m_cumulative.begin());
    }

private:
    // Running sums of the weights, one per rank and strictly rising; the last is the total that
    // below draws under.
    std::vector<std::uint32_t> m_cumulative;
};

// One name in three spellings; the romaji must stay ASCII, because nicknames, mail addresses, home
// pages and photo paths read it with fromLatin1.
struct Word {
    const char* kanji;
    const char* kana;
    const char* romaji;
};

// Most common first: the skewed pick makes 佐藤 and 鈴木 frequent and 渡部 rare.
const Word FamilyNames[] = {
    {"佐藤", "さとう", "sato"},
    {"鈴木", "すずき", "suzuki"},
    {"高橋", "たかはし", "takahashi"},
    {"田中", "たなか", "tanaka"},
    {"伊藤", "いとう", "ito"},
    {"渡辺", "わたなべ", "watanabe"},
    {"山本", "やまもと", "yamamoto"},
    {"中村", "なかむら", "nakamura"},
    {"小林", "こばやし", "kobayashi"},
    {"加藤", "かとう", "kato"},
    {"吉田", "よしだ", "yoshida"},
    {"山田", "やまだ", "yamada"},
    {"佐々木", "ささき", "sasaki"},
    {"山口", "やまぐち", "yamaguchi"},
    {"松本", "まつもと", "matsumoto"},
    {"井上", "いのうえ", "inoue"},
    {"木村", "きむら", "kimura"},
    {"林", "はやし", "hayashi"},
    {"斎藤", "さいとう", "saito"},
    {"清水", "しみず", "shimizu"},
    {"山崎", "やまざき", "yamazaki"},
    {"森", "もり", "mori"},
    {"池田", "いけだ", "ikeda"},
    {"橋本", "はしもと", "hashimoto"},
    {"阿部", "あべ", "abe"},
    {"石川", "いしかわ", "ishikawa"},
    {"山下", "やました", "yamashita"},
    {"中島", "なかじま", "nakajima"},
    {"石井", "いしい", "ishii"},
    {"小川", "おがわ", "ogawa"},
    {"前田", "まえだ", "maeda"},
    {"岡田", "おかだ", "okada"},
    {"長谷川", "はせがわ", "hasegawa"},
    {"藤田", "ふじた", "fujita"},
    {"後藤", "ごとう", "goto"},
    {"近藤", "こんどう", "kondo"},
    {"村上", "むらかみ", "murakami"},
    {"遠藤", "えんどう", "endo"},
    {"青木", "あおき", "aoki"},
    {"坂本", "さかもと", "sakamoto"},
    {"斉藤", "さいとう", "saito"},
    {"福田", "ふくだ", "fukuda"},
    {"太田", "おおた", "ota"},
    {"西村", "にしむら", "nishimura"},
    {"藤井", "ふじい", "fujii"},
    {"金子", "かねこ", "kaneko"},
    {"岡本", "おかもと", "okamoto"},
    {"藤原", "ふじわら", "fujiwara"},
    {"中野", "なかの", "nakano"},
    {"三浦", "みうら", "miura"},
    {"原田", "はらだ", "harada"},
    {"中川", "なかがわ", "nakagawa"},
    {"松田", "まつだ", "matsuda"},
    {"竹内", "たけうち", "takeuchi"},
    {"小野", "おの", "ono"},
    {"田村", "たむら", "tamura"},
    {"中山", "なかやま", "nakayama"},
    {"和田", "わだ", "wada"},
    {"石田", "いしだ", "ishida"},
    {"森田", "もりた", "morita"},
    {"上田", "うえだ", "ueda"},
    {"原", "はら", "hara"},
    {"柴田", "しばた", "shibata"},
    {"酒井", "さかい", "sakai"},
    {"工藤", "くどう", "kudo"},
    {"横山", "よこやま", "yokoyama"},
    {"宮崎", "みやざき", "miyazaki"},
    {"宮本", "みやもと", "miyamoto"},
    {"内田", "うちだ", "uchida"},
    {"高木", "たかぎ", "takagi"},
    {"安藤", "あんどう", "ando"},
    {"島田", "しまだ", "shimada"},
    {"谷口", "たにぐち", "taniguchi"},
    {"大野", "おおの", "ono"},
    {"丸山", "まるやま", "maruyama"},
    {"今井", "いまい", "imai"},
    {"高田", "たかだ", "takada"},
    {"藤本", "ふじもと", "fujimoto"},
    {"武田", "たけだ", "takeda"},
    {"村田", "むらた", "murata"},
    {"上野", "うえの", "ueno"},
    {"杉山", "すぎやま", "sugiyama"},
    {"増田", "ますだ", "masuda"},
    {"小山", "こやま", "koyama"},
    {"大塚", "おおつか", "otsuka"},
    {"平野", "ひらの", "hirano"},
    {"菅原", "すがわら", "sugawara"},
    {"久保", "くぼ", "kubo"},
    {"松井", "まつい", "matsui"},
    {"千葉", "ちば", "chiba"},
    {"岩崎", "いわさき", "iwasaki"},
    {"桜井", "さくらい", "sakurai"},
    {"木下", "きのした", "kinoshita"},
    {"野口", "のぐち", "noguchi"},
    {"松尾", "まつお", "matsuo"},
    {"菊地", "きくち", "kikuchi"},
    {"野村", "のむら", "nomura"},
    {"新井", "あらい", "arai"},
    {"渡部", "わたなべ", "watanabe"},
    {"髙橋", "たかはし", "takahashi"},
};

// Drawn uniformly with pick; repeated readings such as ゆうき are allowed, as no code here keys on
// them.
const Word MaleNames[] = {
    {"翔太", "しょうた", "shota"},
    {"大輔", "だいすけ", "daisuke"},
    {"拓也", "たくや", "takuya"},
    {"健太", "けんた", "kenta"},
    {"健二", "けんじ", "kenji"},
    {"直樹", "なおき", "naoki"},
    {"和也", "かずや", "kazuya"},
    {"達也", "たつや", "tatsuya"},
    {"誠", "まこと", "makoto"},
    {"浩", "ひろし", "hiroshi"},
    {"隆", "たかし", "takashi"},
    {"聡", "さとし", "satoshi"},
    {"修", "おさむ", "osamu"},
    {"学", "まなぶ", "manabu"},
    {"剛", "つよし", "tsuyoshi"},
    {"亮", "りょう", "ryo"},
    {"悠斗", "ゆうと", "yuto"},
    {"大翔", "ひろと", "hiroto"},
    {"蓮", "れん", "ren"},
    {"颯太", "そうた", "sota"},
    {"陽翔", "はると", "haruto"},
    {"優太", "ゆうた", "yuta"},
    {"雄一", "ゆういち", "yuichi"},
    {"一郎", "いちろう", "ichiro"},
    {"健一", "けんいち", "kenichi"},
    {"浩二", "こうじ", "koji"},
    {"裕樹", "ゆうき", "yuki"},
    {"祐介", "ゆうすけ", "yusuke"},
    {"慎吾", "しんご", "shingo"},
    {"俊介", "しゅんすけ", "shunsuke"},
    {"哲也", "てつや", "tetsuya"},
    {"洋平", "ようへい", "yohei"},
    {"智也", "ともや", "tomoya"},
    {"秀樹", "ひでき", "hideki"},
    {"正人", "まさと", "masato"},
    {"勇気", "ゆうき", "yuki"},
    {"淳", "じゅん", "jun"},
    {"亮太", "りょうた", "ryota"},
    {"康介", "こうすけ", "kosuke"},
    {"大樹", "だいき", "daiki"},
    {"翼", "つばさ", "tsubasa"},
    {"光", "ひかる", "hikaru"},
    {"航", "わたる", "wataru"},
    {"圭", "けい", "kei"},
    {"豊", "ゆたか", "yutaka"},
    {"茂", "しげる", "shigeru"},
    {"勝", "まさる", "masaru"},
    {"博之", "ひろゆき", "hiroyuki"},
    {"義男", "よしお", "yoshio"},
    {"正夫", "まさお", "masao"},
    {"ケンジ", "けんじ", "kenji"},
    {"大和", "やまと", "yamato"},
    {"悠真", "ゆうま", "yuma"},
    {"湊", "みなと", "minato"},
    {"純一郎", "じゅんいちろう", "junichiro"},
};

// Also drawn uniformly; a contact's sex decides which of the two lists its given name comes from.
const Word FemaleNames[] = {
    {"陽子", "ようこ", "yoko"},     {"恵子", "けいこ", "keiko"},   {"裕子", "ゆうこ", "yuko"},
    {"美香", "みか", "mika"},       {"由美", "ゆみ", "yumi"},      {"真由美", "まゆみ", "mayumi"},
    {"明美", "あけみ", "akemi"},    {"直美", "なおみ", "naomi"},   {"久美子", "くみこ", "kumiko"},
    {"智子", "ともこ", "tomoko"},   {"幸子", "さちこ", "sachiko"}, {"愛", "あい", "ai"},
    {"彩", "あや", "aya"},          {"舞", "まい", "mai"},         {"恵", "めぐみ", "megumi"},
    {"優子", "ゆうこ", "yuko"},     {"美穂", "みほ", "miho"},      {"香織", "かおり", "kaori"},
    {"沙織", "さおり", "saori"},    {"麻衣", "まい", "mai"},       {"奈々", "なな", "nana"},
    {"千尋", "ちひろ", "chihiro"},  {"由紀", "ゆき", "yuki"},      {"結衣", "ゆい", "yui"},
    {"陽菜", "ひな", "hina"},       {"美咲", "みさき", "misaki"},  {"さくら", "さくら", "sakura"},
    {"葵", "あおい", "aoi"},        {"七海", "ななみ", "nanami"},  {"彩花", "あやか", "ayaka"},
    {"莉子", "りこ", "riko"},       {"杏", "あん", "an"},          {"遥", "はるか", "haruka"},
    {"真央", "まお", "mao"},        {"理恵", "りえ", "rie"},       {"絵美", "えみ", "emi"},
    {"春香", "はるか", "haruka"},   {"瞳", "ひとみ", "hitomi"},    {"綾香", "あやか", "ayaka"},
    {"美紀", "みき", "miki"},       {"友美", "ともみ", "tomomi"},  {"典子", "のりこ", "noriko"},
    {"京子", "きょうこ", "kyoko"},  {"順子", "じゅんこ", "junko"}, {"和子", "かずこ", "kazuko"},
    {"ひかり", "ひかり", "hikari"}, {"あゆみ", "あゆみ", "ayumi"}, {"みどり", "みどり", "midori"},
    {"加奈子", "かなこ", "kanako"}, {"里美", "さとみ", "satomi"},  {"ユリ", "ゆり", "yuri"},
    {"芽衣", "めい", "mei"},        {"紗希", "さき", "saki"},      {"詩織", "しおり", "shiori"},
    {"小百合", "さゆり", "sayuri"},
};

// One row ties a prefecture and city to their postal prefix and area code, so a contact's postal
// code, address and fixed line agree with one home.
struct Region {
    const char* prefecture;
    const char* city;
    const char* postal; // first three digits of its postal codes
    const char* area;   // the area code of its fixed lines
};

// Picked uniformly; area codes run from two to four digits, which fixedLine turns into ten-digit
// numbers.
const Region Regions[] = {
    {"東京都", "新宿区", "160", "03"},          {"東京都", "渋谷区", "150", "03"},
    {"東京都", "世田谷区", "154", "03"},        {"東京都", "練馬区", "176", "03"},
    {"東京都", "杉並区", "166", "03"},          {"東京都", "八王子市", "192", "042"},
    {"東京都", "武蔵野市", "180", "0422"},      {"神奈川県", "横浜市港北区", "222", "045"},
    {"神奈川県", "川崎市中原区", "211", "044"}, {"神奈川県", "相模原市南区", "252", "042"},
    {"神奈川県", "藤沢市", "251", "0466"},      {"埼玉県", "さいたま市浦和区", "330", "048"},
    {"埼玉県", "川越市", "350", "049"},         {"千葉県", "千葉市中央区", "260", "043"},
    {"千葉県", "船橋市", "273", "047"},         {"茨城県", "つくば市", "305", "029"},
    {"栃木県", "宇都宮市", "320", "028"},       {"群馬県", "高崎市", "370", "027"},
    {"大阪府", "大阪市北区", "530", "06"},      {"大阪府", "大阪市中央区", "540", "06"},
    {"大阪府", "堺市堺区", "590", "072"},       {"大阪府", "豊中市", "560", "06"},
    {"京都府", "京都市左京区", "606", "075"},   {"兵庫県", "神戸市中央区", "650", "078"},
    {"兵庫県", "西宮市", "662", "0798"},        {"奈良県", "奈良市", "630", "0742"},
    {"愛知県", "名古屋市中区", "460", "052"},   {"愛知県", "豊田市", "471", "0565"},
    {"静岡県", "静岡市葵区", "420", "054"},     {"静岡県", "浜松市中区", "430", "053"},
    {"北海道", "札幌市中央区", "060", "011"},   {"北海道", "旭川市", "070", "0166"},
    {"青森県", "青森市", "030", "017"},         {"岩手県", "盛岡市", "020", "019"},
    {"宮城県", "仙台市青葉区", "980", "022"},   {"山形県", "山形市", "990", "023"},
    {"福島県", "郡山市", "963", "024"},         {"新潟県", "新潟市中央区", "951", "025"},
    {"長野県", "松本市", "390", "0263"},        {"石川県", "金沢市", "920", "076"},
    {"岡山県", "岡山市北区", "700", "086"},     {"広島県", "広島市中区", "730", "082"},
    {"香川県", "高松市", "760", "087"},         {"愛媛県", "松山市", "790", "089"},
    {"福岡県", "福岡市博多区", "812", "092"},   {"福岡県", "北九州市小倉北区", "802", "093"},
    {"熊本県", "熊本市中央区", "860", "096"},   {"鹿児島県", "鹿児島市", "892", "099"},
    {"沖縄県", "那覇市", "900", "098"},
};

// Town names that follow the city in an address, ahead of the block number.
const char* const Towns[] = {
    "本町",   "中央",   "栄町",   "緑町", "旭町",   "東町",   "西町",   "南町",
    "北町",   "大町",   "元町",   "新町", "幸町",   "若葉町", "桜町",   "宮前",
    "平和町", "昭和町", "大手町", "錦町", "寿町",   "日吉町", "泉町",   "松が丘",
    "緑が丘", "桜ヶ丘", "春日",   "住吉", "稲荷町", "八幡町", "富士見", "青葉台",
};

// Building names that address() follows with a room number such as 307.
const char* const BuildingStems[] = {
    "メゾン若葉",     "さくらハイツ", "コーポ山田",   "サンライズ",   "グリーンヒル",
    "ひまわり荘",     "ベルメゾン",   "パークサイド", "エスポワール", "レジデンス本町",
    "シャトー青葉",   "第二松本ビル", "ライオンズ",   "ハイム緑",     "アーバンコート",
    "ロイヤルパレス", "Ｍハウス",     "プレステージ", "青空アパート", "リバーサイド",
};

// A note on how the contact was met; contact() cuts it to 20 characters with fitted.
const char* const ContactNotes[] = {
    "友達の紹介",   "同じゼミ",         "隣の席",     "先輩",         "後輩",         "同期",
    "飲み会で",     "二次会で意気投合", "ギルド仲間", "フレンド登録", "幹事さん",     "受付の人",
    "常連さん",     "店員さん",         "コーチ",     "同じクラス",   "新歓で",       "合コンで",
    "オフ会で",     "相互フォロー",     "3年B組",     "部長",         "席が近かった", "雨宿りで",
    "ペアを組んだ", "同じチーム",       "隣の部署",   "元カレの友達", "兄の同級生",   "妹の友達",
    "LV.99の戦士",  "ID交換した",       "名刺交換",   "Aさんの紹介",  "同じ趣味",
};

// remarks() takes up to four distinct lines from here, so the list must hold at least four entries
// for its loop to end.
const char* const Remarks[] = {
    "お酒は飲めない",
    "猫を2匹飼っている",
    "年賀状をくれる",
    "ラーメン好き",
    "甘いものが苦手",
    "連絡はメールで",
    "電話は夜9時以降",
    "本を貸している（3冊）",
    "趣味：釣り、キャンプ",
    "次の同窓会の幹事",
    "誕生日プレゼントは花が好き",
    "2010年に結婚",
    "実家は酒屋",
    "長野出身",
    "関西弁",
    "血液型 B型",
    "左利き",
    "タバコは吸わない",
    "コーヒーはブラック",
    "犬派",
    "車はマニュアル車",
    "ピアノが上手",
    "転勤で大阪へ",
    "年に一度会う",
    "お土産をもらった",
    "1000円貸している",
    "辛いものが好き",
    "英語がペラペラ",
    "フルマラソン完走",
    "写真が趣味",
    "ｱﾆﾒ好き",
    "カラオケの十八番は演歌",
    "secret",
    "また飲みに行く約束",
    "引っ越し予定あり",
};

// Meeting places that any user might have, whatever else the list holds.
const char* const CommonPlaces[] = {
    "大学のサークル",
    "前の職場",
    "今の職場",
    "高校の同級生",
    "中学の同級生",
    "小学校の同級生",
    "幼なじみ",
    "友達の結婚式",
    "英会話教室",
    "趣味のオフ会",
    "地元の居酒屋",
    "SNS",
    "合コン",
    "同窓会",
    "バイト先",
    "塾",
    "予備校",
    "専門学校",
    "習い事（ピアノ）",
    "ヨガ教室",
    "ジム",
    "料理教室",
    "近所",
    "町内会",
    "PTA",
    "取引先",
    "新人研修",
    "出張先",
    "旅行先",
    "留学先",
    "入院先の病院",
    "保育園のママ友",
    "親戚",
    "家族の友人",
    "友達の友達",
    "お見合いパーティー",
    "街コン",
    "婚活パーティー",
    "ボランティア",
    "草野球チーム",
    "フットサル",
    "茶道教室",
    "書道教室",
    "ダンススクール",
    "自動車教習所",
    "成人式",
    "社員旅行",
    "内定者懇親会",
    "メル友",
    "文通",
    "チャット",
    "Web掲示板",
    "BBS",
    "ブログ",
    "IRC",
    "ゲームセンター",
    "スキー場",
    "海の家",
    "花火大会",
    "夏祭り",
    "同人誌即売会",
    "野外フェス",
    "ライブの物販列",
    "プログラミング勉強会",
    "English Cafe",
    "Tokyo Meetup",
    "ｺﾝﾋﾞﾆのﾊﾞｲﾄ",
    "ﾈｯﾄｹﾞｰﾑ",
    "えきまえの本屋",
    "いとこの家",
    "あの日の満員電車",
};

// Each area is paired with every venue below to form names like 渋谷のカフェ.
const char* const PlaceAreas[] = {
    "渋谷", "新宿", "池袋",       "秋葉原",     "吉祥寺",     "下北沢", "横浜",
    "梅田", "難波", "心斎橋",     "三宮",       "京都",       "名古屋", "栄",
    "博多", "天神", "札幌",       "すすきの",   "仙台",       "広島",   "那覇",
    "地元", "駅前", "会社の近く", "大学の近く", "実家の近く", "隣町",   "Shibuya",
};

// Venues for those pairings; changing either list changes how many combined names placeNames can
// offer.
const char* const PlaceVenues[] = {
    "カフェ",   "居酒屋",     "バー",       "本屋",           "ライブハウス", "ジム",
    "美容院",   "カラオケ",   "クラブ",     "ゲームセンター", "古着屋",       "ラーメン屋",
    "焼き鳥屋", "喫茶店",     "図書館",     "公園",           "雀荘",         "ボウリング場",
    "映画館",   "レコード屋", "立ち飲み屋", "ダーツバー",     "銭湯",         "ネットカフェ",
    "料理教室", "ヨガ教室",   "英会話教室", "スポーツバー",   "パン屋",       "花屋",
};

// Each title yields two place names, the game and its guild.
const char* const GameTitles[] = {
    "星降る大陸",         "エターナル・クエスト", "Moonlight Saga",     "ドラゴンの牙",
    "蒼穹のアルカディア", "Pixel Knights",        "まったり農園",       "麻雀道場",
    "Wizard's Tower",     "ぷにぷにパズル",       "銀河戦記オンライン", "幻想騎士団",
    "Blade & Rune",       "もふもふ牧場",         "深淵の迷宮",         "さくら学園物語",
};

// Each club yields a university circle and a high-school club.
const char* const Clubs[] = {
    "テニス", "軽音", "写真", "映画研究", "登山", "落語研究", "天文", "ダンス", "茶道", "漫画研究",
    "スキー", "合唱", "野球", "サッカー", "演劇", "鉄道研究", "料理", "旅行",   "ESS",  "美術",
};

// Paired with every unit below; 前の with 職場 spells a name CommonPlaces already holds, which
// placeNames drops as a repeat.
const char* const Workplaces[] = {"前の", "今の", "最初の", "派遣先の", "父の", "姉の"};
const char* const WorkUnits[] = {"職場", "部署", "プロジェクト", "取引先", "忘年会"};

// Moves each hiragana from U+3041 to U+3096 up by 0x60 onto its katakana; the prolonged sound mark
// and every other character stay as they are.
QString toKatakana(const QString& hiragana)
{
    QString text = hiragana;
    for (QChar& c : text)
        if (c.unicode() >= 0x3041 && c.unicode() <= 0x3096)
            c = QChar(char16_t(c.unicode() + 0x60));
    return text;
}

// Half-width katakana, as some people still type their handles: a voiced kana becomes the
// plain one followed by a separate voicing mark.
QString toHalfWidth(const QString& katakana)
{
    // Position i in this string maps to U+FF71 + i, so its order must follow the half-width block,
    // ア to ｱ through ン to ﾝ.
    static const QString plain =
        u("アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨ"
          "ラリルレロワン");
    // Small kana map from U+FF67 in the same order, ァ to ｧ through ッ to ｯ.
    static const QString small = u("ァィゥェォャュョッ");
    // voiced[i] and voicedBase[i] are one kana with and without voicing, so the strings must stay
    // in step: ガ at index 0 becomes カ, then ｶ plus the half-width voicing mark.
    static const QString voiced = u("ガギグゲゴザジズゼゾダヂヅデドバビブベボ");
    static const QString voicedBase = u("カキクケコサシスセソタチツテトハヒフヘホ");
    // The p-row works the same way, with the half-width semi-voiced mark instead.
    static const QString halfVoiced = u("パピプペポ");
    static const QString halfVoicedBase = u("ハヒフヘホ");
    // Maps one unvoiced full-width katakana to its half-width form; anything it does not know,
    // such as ヰ or a kanji, comes back unchanged.
    auto half = [](QChar c) {
        if (const int i = plain.indexOf(c); i >= 0)
            return QString(QChar(char16_t(0xFF71 + i)));
        if (const int i = small.indexOf(c); i >= 0)
            return QString(QChar(char16_t(0xFF67 + i)));
        if (c == u'ヲ')
            return QString(QChar(char16_t(0xFF66)));
        if (c == u'ー')
            return QString(QChar(char16_t(0xFF70)));
        return QString(c);
    };
    QString text;
    for (const QChar c : katakana) {
        // Voiced and semi-voiced kana split into two half-width characters, so ケンジ becomes ｹ, ﾝ, ｼ
        // and ﾞ: four characters from three.
        if (const int i = voiced.indexOf(c); i >= 0)
            text += half(voicedBase.at(i)) + QChar(char16_t(0xFF9E));
        else if (const int j = halfVoiced.indexOf(c); j >= 0)
            text += half(halfVoicedBase.at(j)) + QChar(char16_t(0xFF9F));
        else if (c == u'ヴ')
            text += half(u'ウ') + QChar(char16_t(0xFF9E));
        else
            text += half(c);
    }
    return text;
}

// The first morae of a reading, a small kana belonging to the one before it: しょうた gives
// しょう, not しょ.
QString leadingMorae(const QString& kana, int morae)
{
    static const QString smallKana = u("ぁぃぅぇぉゃゅょゎ");
    int count = 0;
    int end = 0;
    // end stops at the first full-size kana past the counted ones, so small kana after the last
    // counted mora stay. For みさき and 2, み and さ are counted and き stops the loop at end 2, giving
    // みさ; a reading shorter than morae comes back whole.
    while (end < kana.size()) {
        if (!smallKana.contains(kana.at(end))) {
            if (count == morae)
                break;
            ++count;
        }
        ++end;
    }
    // A long vowel reads as part of the mora before it in a pet name: ゆう, こう, しょう.
    if (end < kana.size() && end > 0 && kana.at(end) == u'う')
        ++end;
    // For a reading like さとう and 2, the loop stops at end 2 on う and the step above moves end to
    // 3, so all of さとう is kept.
    return kana.left(end);
}

// Upper-cases only the first character; an empty string stays empty.
QString capitalised(const QString& latin)
{
    return latin.left(1).toUpper() + latin.mid(1);
}

// Keeps the first width UTF-16 units, so a longer nickname or note simply loses its tail.
QString fitted(const QString& text, int width)
{
    return text.left(width);
}

// ASCII digits move to U+FF10 onward and the hyphen to the full-width hyphen-minus, so 3-12-5
// becomes ３－１２－５; characters such as 丁目 stay.
QString fullWidthDigits(const QString& text)
{
    QString wide = text;
    for (QChar& c : wide) {
        if (c.isDigit())
            c = QChar(char16_t(0xFF10 + (c.unicode() - u'0')));
        else if (c == u'-')
            c = QChar(char16_t(0xFF0D));
    }
    return wide;
}

using Day = std::chrono::sys_days;

// Turns a calendar date into a day count; callers pass only fixed, valid dates.
Day dayOf(int year, unsigned month, unsigned day)
{
    return Day(std::chrono::year(year) / std::chrono::month(month) / std::chrono::day(day));
}

// Year, month and day zero-padded to four, two and two digits and joined by slashes.
QString formatDay(Day day)
{
    const std::chrono::year_month_day ymd(day);
    return QString::asprintf("%04d/%02u/%02u", int(ymd.year()), unsigned(ymd.month()),
                             unsigned(ymd.day()));
}

// The identity drawn once per contact and handed to nickName, mailAddress and homePage so the
// names in one row agree.
struct Person {
    const Word* family;
    const Word* given;
    bool male;
};

class Generator
{
public:
    // places must be at least 1, since m_placePick reads its last running sum; main keeps it
    // within 1 to 998.
    Generator(std::uint32_t series, int places, QString photoDir, int avoidMonth, int avoidDay)
        : m_dice(series), m_familyPick(std::size(FamilyNames)), m_placeCount(places),
          m_placePick(std::size_t(places)), m_photoDir(std::move(photoDir)),
          m_avoidMonth(avoidMonth), m_avoidDay(avoidDay)
    {
        // Codes in the order the user entered the places; popularity in an order of its own.
        for (int code = 1; code <= places; ++code)
            m_placeByRank.push_back(code);
        // The first use of the series: whichever code lands at rank 0 becomes the most frequent
        // place, not code 1.
        m_dice.shuffle(m_placeByRank);
    }

    // The names of the meeting places, in code order. Empty when there are fewer distinct names
    // to be had than asked for.
    QStringList placeNames()
    {
        // Kept apart from the combined names so that they enter the list ahead of any of them.
        QStringList common;
        for (const char* name : CommonPlaces)
            common << u(name);
        QStringList combined;
        for (const char* area : PlaceAreas)
            for (const char* venue : PlaceVenues)
                combined << u(area) + u("の") + u(venue);
        for (const char* title : GameTitles) {
            combined << u("オンラインゲーム「") + u(title) + u("」");
            combined << u("ネトゲ「") + u(title) + u("」のギルド");
        }
        for (const char* club : Clubs) {
            combined << u("大学の") + u(club) + u("サークル");
            combined << u("高校の") + u(club) + u("部");
        }
        for (const char* whose : Workplaces)
            for (const char* unit : WorkUnits)
                combined << u(whose) + u(unit);
        // Shuffled before the cut, so the combined names taken after the common ones are a random
        // selection rather than the first areas in list order.
        m_dice.shuffle(combined);

        QStringList names;
        std::set<QString> seen;
        // Common names first, then the shuffled combined ones, until m_placeCount names are in;
        // the set drops repeats such as 前の職場, which both sources spell. With the default 200
        // places every common name is kept.
        for (const QStringList* source : {&common, &combined})
            for (const QString& name : *source)
                if (names.size() < m_placeCount && seen.insert(name).second)
                    names << name;
        // Only when the sources together hold fewer distinct names than asked for; main then stops
        // before any file exists.
        if (names.size() < m_placeCount)
            return {};
        // The common places mixed in among the rest, as a real list grows.
        m_dice.shuffle(names);
        return names;
    }

    // One row of the person table: sex is 1 for male and 0 otherwise, place is a code from 1 to
    // the place count, and an empty text means the field stays blank.
    struct Contact {
        int id;
        int sex;
        int place;
        QString nickName, contactEtc, name, furigana, tel, phs, pb, handy, yubin, address, mail,
            mail2, hp, hp2, birthday, bikou, image0, image1, image2, inserted, updated;
    };

    // The contacts in ID order, added one after the other over the years.
    std::vector<Contact> contacts(int count)
    {
        // The days on which contacts were added, both ends included.
        const Day first = dayOf(2000, 1, 1);
        const Day last = dayOf(2024, 12, 31);
        const int span = int((last - first).count());
        std::vector<int> added;
        // Every insertion day is drawn before any contact, then sorted so IDs rise with the day
        // added; two contacts may share a day.
        for (int i = 0; i < count; ++i)
            added.push_back(int(m_dice.below(std::uint32_t(span + 1))));
        std::sort(added.begin(), added.end());

        std::vector<Contact> rows;
        rows.reserve(std::size_t(count));
        for (int i = 0; i < count; ++i) {
            Contact c = contact(i + 1);
            const Day insertDay = first + std::chrono::days(added[std::size_t(i)]);
            c.inserted = formatDay(insertDay);
            // A contact added on the last day cannot be updated later, and the short-circuit skips
            // the chance draw then; otherwise 40 percent get an update 1 to later days after
            // insertion, never past the last day.
            if (insertDay < last && m_dice.chance(40)) {
                const int later = int((last - insertDay).count());
                c.updated = formatDay(insertDay + std::chrono::days(m_dice.between(1, later)));
            }
            rows.push_back(std::move(c));
        }
        return rows;
    }

private:
    Contact contact(int id)
    {
        Person p;
        // chance(50) is below(10000) < 5000, so each sex has exactly even odds.
        p.male = m_dice.chance(50);
        // Weighted by rank, so the early entries of FamilyNames turn up far more often than the
        // late ones.
        p.family = &FamilyNames[m_familyPick(m_dice)];
        p.given = p.male ? &m_dice.pick(MaleNames) : &m_dice.pick(FemaleNames);

        Contact c;
        c.id = id;
        c.sex = p.male ? 1 : 0;
        // The drawn rank goes through the shuffled table, so popularity does not follow code
        // order.
        c.place = m_placeByRank[m_placePick(m_dice)];
        c.nickName = nickName(p);
        if (m_dice.chance(55))
            c.contactEtc = fitted(u(m_dice.pick(ContactNotes)), 20);

        // chance(15) is below(10000) < 1500: 15 percent have no real name at all, and 4 percent of
        // the rest have no reading.
        if (!m_dice.chance(15)) {
            // The same gap, full-width or ASCII space, goes into both name and reading.
            const QString gap = m_dice.chance(70) ? u("　") : u(" ");
            c.name = u(p.family->kanji) + gap + u(p.given->kanji);
            if (!m_dice.chance(4))
                c.furigana = u(p.family->kana) + gap + u(p.given->kana);
        }

        // One home serves this contact's fixed line, postal code and address, even when some of
        // them stay blank.
        const Region& home = m_dice.pick(Regions);
        if (m_dice.chance(45))
            c.tel = fixedLine(home);
        if (m_dice.chance(4))
            c.phs = phoneNumber(u("070"), 4);
        if (m_dice.chance(2))
            c.pb = phoneNumber(u("020"), 4);
        if (m_dice.chance(78))
            c.handy = phoneNumber(u(m_dice.pick(std::array{"090", "080", "070"})), 4);
        // With an address 85 percent get a postal code, without one 3 percent still do; the
        // ternary makes exactly one chance draw either way.
        const bool hasAddress = m_dice.chance(60);
        if (hasAddress ? m_dice.chance(85) : m_dice.chance(3))
            c.yubin = u(home.postal) + u("-") + m_dice.digits(4);
        if (hasAddress)
            c.address = address(home);

        if (m_dice.chance(72)) {
            c.mail = mailAddress(p);
            if (m_dice.chance(20)) {
                c.mail2 = mailAddress(p);
                // Forms without random digits repeat exactly when both draws choose the same form;
                // the copy is cleared, not redrawn, so the number of draws stays fixed.
                if (c.mail2 == c.mail)
                    c.mail2.clear();
            }
        }
        if (m_dice.chance(9)) {
            c.hp = homePage(p);
            if (m_dice.chance(20)) {
                c.hp2 = homePage(p);
                // Same rule for home pages: four of the five forms have no random part, so a
                // repeat is common.
                if (c.hp2 == c.hp)
                    c.hp2.clear();
            }
        }
        if (m_dice.chance(80))
            c.birthday = birthday();
        if (m_dice.chance(35))
            c.bikou = remarks();
        // Paths only, under the absolute directory from --photos: romaji, underscore and
        // five-digit ID, as in DIR/kenji_00042.jpg, with _2 and _3 for the next images. image1
        // needs image0 and image2 needs image1; no file is written.
        if (!m_photoDir.isEmpty() && m_dice.chance(25)) {
            const QString stem = m_photoDir + u("/") + QString::fromLatin1(p.given->romaji) +
                                 QString::asprintf("_%05d", id);
            c.image0 = stem + u(".jpg");
            if (m_dice.chance(30)) {
                c.image1 = stem + u("_2.jpg");
                if (m_dice.chance(40))
                    c.image2 = stem + u("_3.jpg");
            }
        }
        return c;
    }

    QString nickName(const Person& p)
    {
        const QString kana = u(p.given->kana);
        const QString romaji = QString::fromLatin1(p.given->romaji);
        const QString family = u(p.family->kanji);
        // One draw picks the style: 0 to 21 kana pet names, 22 to 39 katakana, 40 to 44
        // half-width, 45 to 69 romaji, 70 to 84 family name with a title, 85 to 94 given name in
        // kanji, the rest kana with a tag.
        const std::uint32_t style = m_dice.below(100);
        QString nick;
        if (style < 22) { // みか, ゆうちゃん
            // Only readings of at most three kana spend the extra chance draw; longer ones always
            // get the shortened form with a suffix, which for a man may be empty.
            if (kana.size() <= 3 && m_dice.chance(50))
                nick = kana;
            else
                nick =
                    leadingMorae(kana, 2) +
                    u(p.male ? m_dice.pick(std::array{"くん", "っち", "ちゃん", "ぽん", ""})
                             : m_dice.pick(std::array{"ちゃん", "りん", "たん", "ぴょん", "っぺ"}));
        } else if (style < 40) { // ケンジ, ミカ☆
            // けんじ gives ケンジ whole or, cut after two morae, ケン.
            nick = m_dice.chance(60) ? toKatakana(kana) : toKatakana(leadingMorae(kana, 2));
            nick += u(m_dice.pick(std::array{"", "", "", "ー", "☆", "♪", "★", "さん"}));
        } else if (style < 45) { // ｹﾝｼﾞ
            // The whole reading only: けんじ becomes ケンジ and then ｹﾝｼﾞ.
            nick = toHalfWidth(toKatakana(kana));
            if (m_dice.chance(30))
                nick += toHalfWidth(u(p.male ? "クン" : "チャン"));
        } else if (style < 70) { // yuki_88, Kenji1985
            // Seven forms with equal odds; case 4 adds a dot and the first letter of the family
            // romaji, as in kenji.s.
            switch (m_dice.below(7)) {
            case 0:
                nick = romaji;
                break;
            case 1:
                nick = capitalised(romaji);
                break;
            case 2:
                nick = romaji + u("_") + m_dice.digits(2);
                break;
            case 3:
                nick = romaji + QString::number(m_dice.between(1960, 2005));
                break;
            case 4:
                nick = romaji + u(".") + QString::fromLatin1(p.family->romaji).left(1);
                break;
            case 5:
                nick = romaji.toUpper();
                break;
            default:
                nick = u("x_") + romaji + u("_x");
                break;
            }
        } else if (style < 85) { // 田中先輩
            // The last suffix depends on sex, so both sexes choose among eight.
            nick = family + u(m_dice.pick(std::array{"さん", "先輩", "部長", "先生", "課長", "氏",
                                                     "っち", p.male ? "くん" : "ちゃん"}));
        } else if (style < 95) { // 陽子, 陽子姉
            nick = u(p.given->kanji);
            if (m_dice.chance(30))
                nick += u(p.male ? m_dice.pick(std::array{"兄", "さん", "君"})
                                 : m_dice.pick(std::array{"姉", "さん", "姫"}));
        } else { // みか@ねこ好き
            nick = kana + u(m_dice.pick(std::array{"@ねこ好き", "（旧姓）", "＠大阪", "@仕事用",
                                                   "の母", "（２）", " ver.2"}));
        }
        // Every style ends here, so no nickname is longer than 20 UTF-16 units.
        return fitted(nick, 20);
    }

    // The two digit runs are drawn in separate statements, so the middle part always takes its
    // draws first.
    QString phoneNumber(const QString& prefix, int middleDigits)
    {
        const QString middle = m_dice.digits(middleDigits);
        const QString last = m_dice.digits(4);
        return prefix + u("-") + middle + u("-") + last;
    }

    QString fixedLine(const Region& home)
    {
        // Ten digits in all, the area code included.
        const QString area = u(home.area);
        // The middle length makes ten digits in all: 03 gets 4, 045 gets 3 and 0422 gets 2, so 045
        // gives 045-xxx-xxxx.
        return phoneNumber(area, area.size() == 2 ? 4 : area.size() == 3 ? 3 : 2);
    }

    QString address(const Region& home)
    {
        // All four numbers are drawn before the form is used, so every form spends the same draws;
        // chome 3, ban 12 and go 5 give 3丁目12-5, 3-12-5 or 3丁目12番5号.
        const std::uint32_t form = m_dice.below(3);
        const int chome = m_dice.between(1, 8);
        const int ban = m_dice.between(1, 30);
        const int go = m_dice.between(1, 20);
        QString block = form == 0   ? QString::asprintf("%d丁目%d-%d", chome, ban, go)
                        : form == 1 ? QString::asprintf("%d-%d-%d", chome, ban, go)
                                    : QString::asprintf("%d丁目%d番%d号", chome, ban, go);
        if (m_dice.chance(15))
            block = fullWidthDigits(block);
        // 15 percent of addresses start at the city.
        const QString prefecture = m_dice.chance(85) ? u(home.prefecture) : QString();
        QString text = prefecture + u(home.city) + u(m_dice.pick(Towns)) + block;
        if (m_dice.chance(40)) {
            const QString stem = u(m_dice.pick(BuildingStems));
            const int floor = m_dice.between(1, 9);
            // Floor 1 to 9 times 100 plus a room of 1 to 12: floor 3 and a draw of 7 give 307.
            const int room = floor * 100 + m_dice.between(1, 12);
            const QString suffix = m_dice.chance(30) ? u("号室") : QString();
            const QString building = stem + u(" ") + QString::number(room) + suffix;
            // Some people put the building on a line of its own.
            text += (m_dice.chance(50) ? u("\r\n") : u(" ")) + building;
        }
        return text;
    }

    // Six local-part forms from one below(6); case 2 draws its length before its digits, since the
    // inner call runs first.
    QString mailAddress(const Person& p)
    {
        const QString given = QString::fromLatin1(p.given->romaji);
        const QString family = QString::fromLatin1(p.family->romaji);
        QString local;
        switch (m_dice.below(6)) {
        case 0:
            local = given + u(".") + family;
            break;
        case 1:
            local = family + u("_") + given;
            break;
        case 2:
            local = given + m_dice.digits(m_dice.between(2, 4));
            break;
        case 3:
            local = given.left(1) + u("-") + family;
            break;
        case 4:
            local = given + u(".") + family + QString::number(m_dice.between(1960, 2005));
            break;
        default:
            local = family + u(".") + given.left(1) + u(".") + m_dice.digits(3);
            break;
        }
        // example.jp and example.com each appear twice, so each has two chances in five and
        // example.net one.
        return local + u("@") +
               u(m_dice.pick(std::array{"example.jp", "example.jp", "example.com", "example.com",
                                        "example.net"}));
    }

    // Five forms with equal odds; only form 2 has a random part, two digits.
    QString homePage(const Person& p)
    {
        const QString given = QString::fromLatin1(p.given->romaji);
        const QString family = QString::fromLatin1(p.family->romaji);
        switch (m_dice.below(5)) {
        case 0:
            return u("https://example.jp/~") + given;
        case 1:
            return u("http://www.example.com/~") + family + u("/");
        case 2:
            return u("https://example.net/") + given + u("_") + m_dice.digits(2) + u("/");
        case 3:
            return u("https://blog.example.jp/") + given + family.left(1);
        default:
            return u("http://example.com/users/") + family + u("/index.html");
        }
    }

    QString birthday()
    {
        // below draws over the day count plus one, so both ends of the range can occur.
        const Day first = dayOf(1950, 1, 1);
        const Day last = dayOf(2005, 12, 31);
        Day day =
            first + std::chrono::days(m_dice.below(std::uint32_t((last - first).count() + 1)));
        std::chrono::year_month_day ymd(day);
        // A birthday on the avoided date moves by a day; the draws stay the same, so the rest of
        // the file does not change.
        if (unsigned(ymd.month()) == unsigned(m_avoidMonth) &&
            unsigned(ymd.day()) == unsigned(m_avoidDay))
            ymd = std::chrono::year_month_day(day +
                                              std::chrono::days(unsigned(ymd.day()) > 1 ? -1 : 1));
        // The shift never lands back on the avoided day: day 1 moves to day 2 and any other day to
        // the one before, so an avoided day 25 becomes 24. Without --no-birthday-on the month is
        // 0, which never matches.
        const int y = int(ymd.year());
        const unsigned m = unsigned(ymd.month());
        const unsigned d = unsigned(ymd.day());
        // Mostly as the program shows it; now and then as somebody typed it.
        const std::uint32_t form = m_dice.below(100);
        // below(100): 0 to 7 give numbers without padding, 8 and 9 the padded form in full-width
        // digits, 10 to 99 the plain padded form.
        if (form < 8)
            return QString::asprintf("%d/%u/%u", y, m, d);
        if (form < 10)
            return fullWidthDigits(QString::asprintf("%04d/%02u/%02u", y, m, d));
        return QString::asprintf("%04d/%02u/%02u", y, m, d);
    }

    QString remarks()
    {
        QStringList lines;
        // 60 percent get one line, the rest 2 to 4; the between draw happens only in the second
        // case.
        const int count = m_dice.chance(60) ? 1 : m_dice.between(2, 4);
        // A repeated line is drawn again, so the number of draws varies, yet it still follows from
        // the series alone.
        while (lines.size() < count) {
            const QString line = u(m_dice.pick(Remarks));
            if (!lines.contains(line))
                lines << line;
        }
        // The multi-line box of the editor stores CR LF between lines.
        return lines.join(u("\r\n"));
    }

    // The one source of randomness for the whole file; every method above draws from it in call
    // order.
    Dice m_dice;
    // Weighted over the ranks of FamilyNames, earlier entries more often.
    SkewedPick m_familyPick;
    // The --places count, used to cut the name list and to size the rank table.
    int m_placeCount;
    // Picks a popularity rank, which m_placeByRank turns into a place code.
    SkewedPick m_placePick;
    std::vector<int> m_placeByRank;
    // Absolute directory for photo paths; empty means no contact gets any image.
    QString m_photoDir;
    // Month and day no birthday may fall on; 0 when none is set.
    int m_avoidMonth;
    int m_avoidDay;
};

// Owns one database handle and every statement it prepared, releasing them all when destroyed.
class Connection
{
public:
    // Statements are finalized before the close, because SQLite will not close a handle that still
    // has unfinalized statements; a transaction still open is rolled back by the close.
    ~Connection()
    {
        for (sqlite3_stmt* statement : m_statements)
            sqlite3_finalize(statement);
        sqlite3_close(m_db);
    }
    bool open(const QString& path)
    {
        // Read-write without create, so the file must already exist with its tables; main makes it
        // with Schema::createEmptyDatabase first.
        return sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE,
                               nullptr) == SQLITE_OK;
    }
    bool exec(const char* sql)
    {
        return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // A failed prepare returns null and keeps nothing; a good statement is kept for finalizing in
    // the destructor.
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            return nullptr;
        m_statements.push_back(statement);
        return statement;
    }
    // The message of the last failing call on this handle.
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

private:
    sqlite3* m_db = nullptr;
    std::vector<sqlite3_stmt*> m_statements;
};

void bindText(sqlite3_stmt* statement, int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy, needed because utf8 is gone when this
    // function returns.
    sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// True only for SQLITE_DONE; the reset and cleared bindings ready the statement for the next row
// whatever the outcome.
bool step(sqlite3_stmt* statement)
{
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return done;
}

// What the generator made for one field of a person.
QVariant valueOf(const Generator::Contact& c, Field field)
{
    // Int fields come back as int so fill binds them as integers; the default gives an empty text
    // for any field without a generated value, so such columns hold '' rather than NULL.
    switch (field) {
    case Field::Id:
        return c.id;
    case Field::NickName:
        return c.nickName;
    case Field::Sex:
        return c.sex;
    case Field::Place:
        return c.place;
    case Field::ContactEtc:
        return c.contactEtc;
    case Field::Name:
        return c.name;
    case Field::Furigana:
        return c.furigana;
    case Field::Tel:
        return c.tel;
    case Field::PHS:
        return c.phs;
    case Field::PB:
        return c.pb;
    case Field::Handy:
        return c.handy;
    case Field::Yubin:
        return c.yubin;
    case Field::Address:
        return c.address;
    case Field::MailAddress:
        return c.mail;
    case Field::MailAddress2:
        return c.mail2;
    case Field::HP:
        return c.hp;
    case Field::HP2:
        return c.hp2;
    case Field::Birthday:
        return c.birthday;
    case Field::Bikou:
        return c.bikou;
    case Field::Image0:
        return c.image0;
    case Field::Image1:
        return c.image1;
    case Field::Image2:
        return c.image2;
    case Field::InsertTime:
        return c.inserted;
    case Field::LastUpdateTime:
        return c.updated;
    default:
        return QString();
    }
}

// Writes the places and contacts in one transaction; on any failure it sets error and returns
// false, leaving the rollback to the Connection destructor and the file's removal to main.
bool fill(const QString& path, const QStringList& places,
          const std::vector<Generator::Contact>& contacts, QString* error)
{
    Connection db;
    // Captures db by reference, so the message is read at the moment of failure.
    auto failed = [&] {
        *error = db.error();
        return false;
    };
    if (!db.open(path) || !db.exec("BEGIN"))
        return failed();
    sqlite3_stmt* place = db.prepare(
        "INSERT INTO TB_ContactPosition (ContactPositionCD , ContactPositionNM) VALUES (? , ?)");
    // Every column of the table of a person's fields; one the generator has no value for
    // gets the empty text.
    QStringList columns;
    QStringList marks;
    // Column names and placeholders are built in personFields() order; the binding loop below
    // walks the same order, so the nth value lands in the nth column.
    for (const FieldInfo& f : personFields()) {
        columns << QLatin1String(f.column);
        marks << QStringLiteral("?");
    }
    sqlite3_stmt* person = db.prepare(
        (QStringLiteral("INSERT INTO TB_MstData (") + columns.join(QStringLiteral(" , ")) +
         QStringLiteral(") VALUES (") + marks.join(QStringLiteral(" , ")) + u')')
            .toUtf8()
            .constData());
    if (!place || !person)
        return failed();
    for (int i = 0; i < places.size(); ++i) {
        // Codes start at 1 and follow list order, matching the codes 1 to places that
        // m_placeByRank hands out.
        sqlite3_bind_int(place, 1, i + 1);
        bindText(place, 2, places.at(i));
        if (!step(place))
            return failed();
    }
    for (const Generator::Contact& c : contacts) {
        // SQLite numbers placeholders from 1.
        int column = 1;
        for (const FieldInfo& f : personFields()) {
            const QVariant value = valueOf(c, f.field);
            // Only the values made from int fields, ID, sex and place, are bound as integers;
            // every other value is bound as text.
            if (value.typeId() == QMetaType::Int)
                sqlite3_bind_int(person, column++, value.toInt());
            else
                bindText(person, column++, value.toString());
        }
        if (!step(person))
            return failed();
    }
    // Nothing written is visible in the file until this commit succeeds.
    if (!db.exec("COMMIT"))
        return failed();
    return true;
}

// Exit code 2 marks a command-line mistake, 1 a failed run.
int usage()
{
    std::fputs("usage: make_sample_data [--contacts N] [--places M] [--series S] [--photos DIR]\n"
               "                        [--no-birthday-on MM/DD] PATH\n"
               "  --contacts N           people, 0 to 32767 (default 32767)\n"
               "  --places M             meeting places, 1 to 998 (default 200)\n"
               "  --series S             the same series gives the same file (default 19990413)\n"
               "  --photos DIR           give some people photo paths in DIR (no file is made)\n"
               "  --no-birthday-on MM/DD let nobody's birthday fall on that day, so that a\n"
               "                         start-up on that day announces none\n",
               stderr);
    return 2;
}

int badValue(const std::string& option, const char* value)
{
    std::fprintf(stderr, "make_sample_data: %s does not take %s\n", option.c_str(), value);
    return usage();
}

// Base 10 only, and the whole text must be the number: for 12x strtol stops at x and the check
// fails, and an empty argument leaves end at text. On failure value keeps its default.
bool readNumber(const char* text, long low, long high, long* value)
{
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || number < low || number > high)
        return false;
    *value = number;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    long contacts = DefaultContacts;
    long places = DefaultPlaces;
    long series = DefaultSeries;
    int avoidMonth = 0;
    int avoidDay = 0;
    QString photoDir;
    QString path;
    // An option missing its value, such as --places as the last argument, falls through to the
    // branch that rejects anything starting with a dash.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--contacts" && hasValue) {
            if (!readNumber(argv[++i], 0, MaxContacts, &contacts))
                return badValue(arg, argv[i]);
        } else if (arg == "--places" && hasValue) {
            if (!readNumber(argv[++i], 1, MaxPlaces, &places))
                return badValue(arg, argv[i]);
        } else if (arg == "--series" && hasValue) {
            if (!readNumber(argv[++i], 0, 4294967295L, &series))
                return badValue(arg, argv[i]);
        } else if (arg == "--photos" && hasValue) {
            photoDir = QDir(QFile::decodeName(argv[++i])).absolutePath();
        } else if (arg == "--no-birthday-on" && hasValue) {
            unsigned month = 0;
            unsigned day = 0;
            char rest = 0;
            // %c catches anything after the day and makes the count 3, so only MM/DD with nothing
            // after it passes.
            if (std::sscanf(argv[++i], "%u/%u%c", &month, &day, &rest) != 2 || month < 1 ||
                month > 12 || day < 1 || day > 31)
                return badValue(arg, argv[i]);
            avoidMonth = int(month);
            avoidDay = int(day);
        } else if (arg.starts_with("-") || !path.isEmpty()) {
            // Reached for any unknown option or a second plain argument.
            return usage();
        } else {
            path = QFile::decodeName(argv[i]);
        }
    }
    if (path.isEmpty())
        return usage();
    // Checked before any work, so an existing file is never replaced.
    if (QFileInfo::exists(path)) {
        std::fprintf(stderr, "make_sample_data: refusing to overwrite %s\n",
                     QFile::encodeName(path).constData());
        return 1;
    }

    Generator generator(std::uint32_t(series), int(places), photoDir, avoidMonth, avoidDay);
    // placeNames must run before contacts: both draw from one engine, and this order is part of
    // what makes a series give the same file.
    const QStringList placeNames = generator.placeNames();
    if (placeNames.isEmpty()) {
        std::fprintf(stderr, "make_sample_data: not enough distinct meeting-place names for %ld\n",
                     places);
        return 1;
    }
    // Everything is generated in memory before the file is created, so a failure above leaves no
    // file behind.
    const std::vector<Generator::Contact> rows = generator.contacts(int(contacts));

    QString error;
    if (!Schema::createEmptyDatabase(path, &error)) {
        std::fprintf(stderr, "make_sample_data: cannot create %s: %s\n",
                     QFile::encodeName(path).constData(), error.toLocal8Bit().constData());
        return 1;
    }
    if (!fill(path, placeNames, rows, &error)) {
        // Half a sample is worse than none: the next run should start from nothing.
        QFile::remove(path);
        std::fprintf(stderr, "make_sample_data: cannot fill %s: %s\n",
                     QFile::encodeName(path).constData(), error.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
