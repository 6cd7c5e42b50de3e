// Generated from the icon font's published names and code points; keep the row order.
#include "core/IconGlyphTable.h"
#include <vector>

namespace IconGlyphTable
{
namespace
{
    // One entry of the table: a name and the code point it stands for. A code point may appear
    // under several names; each such name gets its own row, so name lookup finds every spelling
    // while codePoint and glyph give the same character for all of them.
    struct Row { const char* name; juce::juce_wchar codePoint; };

    // Row order is the identity of every entry. The index of a row here is the row number that
    // codePoint and glyph take and rowOf returns, and it is also the index into names and glyphs
    // built below. Inserting or removing a row shifts every later number. The table is neither
    // sorted nor searched by code point.
    const Row rows[] = {
        { "Glass", 0xF000 },
        { "Music", 0xF001 },
        { "Search", 0xF002 },
        { "EnvelopeO", 0xF003 },
        { "Heart", 0xF004 },
        { "Star", 0xF005 },
        { "StarO", 0xF006 },
        { "User", 0xF007 },
        { "Film", 0xF008 },
        { "ThLarge", 0xF009 },
        { "Th", 0xF00A },
        { "ThList", 0xF00B },
        { "Check", 0xF00C },
        { "Remove", 0xF00D },
        { "Close", 0xF00D },   // alias
        { "Times", 0xF00D },   // alias
        { "SearchPlus", 0xF00E },
        { "SearchMinus", 0xF010 },
        { "PowerOff", 0xF011 },
        { "Signal", 0xF012 },
        { "Gear", 0xF013 },
        { "Cog", 0xF013 },   // alias
        { "TrashO", 0xF014 },
        { "Home", 0xF015 },
        { "FileO", 0xF016 },
        { "ClockO", 0xF017 },
        { "Road", 0xF018 },
        { "Download", 0xF019 },
        { "ArrowCircleODown", 0xF01A },
        { "ArrowCircleOUp", 0xF01B },
        { "Inbox", 0xF01C },
        { "PlayCircleO", 0xF01D },
        { "RotateRight", 0xF01E },
        { "Repeat", 0xF01E },   // alias
        { "Refresh", 0xF021 },
        { "ListAlt", 0xF022 },
        { "Lock", 0xF023 },
        { "Flag", 0xF024 },
        { "Headphones", 0xF025 },
        { "VolumeOff", 0xF026 },
        { "VolumeDown", 0xF027 },
        { "VolumeUp", 0xF028 },
        { "Qrcode", 0xF029 },
        { "Barcode", 0xF02A },
        { "Tag", 0xF02B },
        { "Tags", 0xF02C },
        { "Book", 0xF02D },
        { "Bookmark", 0xF02E },
        { "Print", 0xF02F },
        { "Camera", 0xF030 },
        { "Font", 0xF031 },
        { "Bold", 0xF032 },
        { "Italic", 0xF033 },
        { "TextHeight", 0xF034 },
        { "TextWidth", 0xF035 },
        { "AlignLeft", 0xF036 },
        { "AlignCenter", 0xF037 },
        { "AlignRight", 0xF038 },
        { "AlignJustify", 0xF039 },
        { "List", 0xF03A },
        { "Dedent", 0xF03B },
        { "Outdent", 0xF03B },   // alias
        { "Indent", 0xF03C },
        { "VideoCamera", 0xF03D },
        { "Photo", 0xF03E },
        { "Image", 0xF03E },   // alias
        { "PictureO", 0xF03E },   // alias
        { "Pencil", 0xF040 },
        { "MapMarker", 0xF041 },
        { "Adjust", 0xF042 },
        { "Tint", 0xF043 },
        { "Edit", 0xF044 },
        { "PencilSquareO", 0xF044 },   // alias
        { "ShareSquareO", 0xF045 },
        { "CheckSquareO", 0xF046 },
        { "Arrows", 0xF047 },
        { "StepBackward", 0xF048 },
        { "FastBackward", 0xF049 },
        { "Backward", 0xF04A },
        { "Play", 0xF04B },
        { "Pause", 0xF04C },
        { "Stop", 0xF04D },
        { "Forward", 0xF04E },
        { "FastForward", 0xF050 },
        { "StepForward", 0xF051 },
        { "Eject", 0xF052 },
        { "ChevronLeft", 0xF053 },
        { "ChevronRight", 0xF054 },
        { "PlusCircle", 0xF055 },
        { "MinusCircle", 0xF056 },
        { "TimesCircle", 0xF057 },
        { "CheckCircle", 0xF058 },
        { "QuestionCircle", 0xF059 },
        { "InfoCircle", 0xF05A },
        { "Crosshairs", 0xF05B },
        { "TimesCircleO", 0xF05C },
        { "CheckCircleO", 0xF05D },
        { "Ban", 0xF05E },
        { "ArrowLeft", 0xF060 },
        { "ArrowRight", 0xF061 },
        { "ArrowUp", 0xF062 },
        { "ArrowDown", 0xF063 },
        { "MailForward", 0xF064 },
        { "Share", 0xF064 },   // alias
        { "Expand", 0xF065 },
        { "Compress", 0xF066 },
        { "Plus", 0xF067 },
        { "Minus", 0xF068 },
        { "Asterisk", 0xF069 },
        { "ExclamationCircle", 0xF06A },
        { "Gift", 0xF06B },
        { "Leaf", 0xF06C },
        { "Fire", 0xF06D },
        { "Eye", 0xF06E },
        { "EyeSlash", 0xF070 },
        { "Warning", 0xF071 },
        { "ExclamationTriangle", 0xF071 },   // alias
        { "Plane", 0xF072 },
        { "Calendar", 0xF073 },
        { "Random", 0xF074 },
        { "Comment", 0xF075 },
        { "Magnet", 0xF076 },
        { "ChevronUp", 0xF077 },
        { "ChevronDown", 0xF078 },
        { "Retweet", 0xF079 },
        { "ShoppingCart", 0xF07A },
        { "Folder", 0xF07B },
        { "FolderOpen", 0xF07C },
        { "ArrowsV", 0xF07D },
        { "ArrowsH", 0xF07E },
        { "BarChartO", 0xF080 },
        { "BarChart", 0xF080 },   // alias
        { "TwitterSquare", 0xF081 },
        { "FacebookSquare", 0xF082 },
        { "CameraRetro", 0xF083 },
        { "Key", 0xF084 },
        { "Gears", 0xF085 },
        { "Cogs", 0xF085 },   // alias
        { "Comments", 0xF086 },
        { "ThumbsOUp", 0xF087 },
        { "ThumbsODown", 0xF088 },
        { "StarHalf", 0xF089 },
        { "HeartO", 0xF08A },
        { "SignOut", 0xF08B },
        { "LinkedinSquare", 0xF08C },
        { "ThumbTack", 0xF08D },
        { "ExternalLink", 0xF08E },
        { "SignIn", 0xF090 },
        { "Trophy", 0xF091 },
        { "GithubSquare", 0xF092 },
        { "Upload", 0xF093 },
        { "LemonO", 0xF094 },
        { "Phone", 0xF095 },
        { "SquareO", 0xF096 },
        { "BookmarkO", 0xF097 },
        { "PhoneSquare", 0xF098 },
        { "Twitter", 0xF099 },
        { "FacebookF", 0xF09A },
        { "Facebook", 0xF09A },   // alias
        { "Github", 0xF09B },
        { "Unlock", 0xF09C },
        { "CreditCard", 0xF09D },
        { "Feed", 0xF09E },
        { "Rss", 0xF09E },   // alias
        { "HddO", 0xF0A0 },
        { "Bullhorn", 0xF0A1 },
        { "Bell", 0xF0F3 },
        { "Certificate", 0xF0A3 },
        { "HandORight", 0xF0A4 },
        { "HandOLeft", 0xF0A5 },
        { "HandOUp", 0xF0A6 },
        { "HandODown", 0xF0A7 },
        { "ArrowCircleLeft", 0xF0A8 },
        { "ArrowCircleRight", 0xF0A9 },
        { "ArrowCircleUp", 0xF0AA },
        { "ArrowCircleDown", 0xF0AB },
        { "Globe", 0xF0AC },
        { "Wrench", 0xF0AD },
        { "Tasks", 0xF0AE },
        { "Filter", 0xF0B0 },
        { "Briefcase", 0xF0B1 },
        { "ArrowsAlt", 0xF0B2 },
        { "Group", 0xF0C0 },
        { "Users", 0xF0C0 },   // alias
        { "Chain", 0xF0C1 },
        { "Link", 0xF0C1 },   // alias
        { "Cloud", 0xF0C2 },
        { "Flask", 0xF0C3 },
        { "Cut", 0xF0C4 },
        { "Scissors", 0xF0C4 },   // alias
        { "Copy", 0xF0C5 },
        { "FilesO", 0xF0C5 },   // alias
        { "Paperclip", 0xF0C6 },
        { "Save", 0xF0C7 },
        { "FloppyO", 0xF0C7 },   // alias
        { "Square", 0xF0C8 },
        { "Navicon", 0xF0C9 },
        { "Reorder", 0xF0C9 },   // alias
        { "Bars", 0xF0C9 },   // alias
        { "ListUl", 0xF0CA },
        { "ListOl", 0xF0CB },
        { "Strikethrough", 0xF0CC },
        { "Underline", 0xF0CD },
        { "Table", 0xF0CE },
        { "Magic", 0xF0D0 },
        { "Truck", 0xF0D1 },
        { "Pinterest", 0xF0D2 },
        { "PinterestSquare", 0xF0D3 },
        { "GooglePlusSquare", 0xF0D4 },
        { "GooglePlus", 0xF0D5 },
        { "Money", 0xF0D6 },
        { "CaretDown", 0xF0D7 },
        { "CaretUp", 0xF0D8 },
        { "CaretLeft", 0xF0D9 },
        { "CaretRight", 0xF0DA },
        { "Columns", 0xF0DB },
        { "Unsorted", 0xF0DC },
        { "Sort", 0xF0DC },   // alias
        { "SortDown", 0xF0DD },
        { "SortDesc", 0xF0DD },   // alias
        { "SortUp", 0xF0DE },
        { "SortAsc", 0xF0DE },   // alias
        { "Envelope", 0xF0E0 },
        { "Linkedin", 0xF0E1 },
        { "RotateLeft", 0xF0E2 },
        { "Undo", 0xF0E2 },   // alias
        { "Legal", 0xF0E3 },
        { "Gavel", 0xF0E3 },   // alias
        { "Dashboard", 0xF0E4 },
        { "Tachometer", 0xF0E4 },   // alias
        { "CommentO", 0xF0E5 },
        { "CommentsO", 0xF0E6 },
        { "Flash", 0xF0E7 },
        { "Bolt", 0xF0E7 },   // alias
        { "Sitemap", 0xF0E8 },
        { "Umbrella", 0xF0E9 },
        { "Paste", 0xF0EA },
        { "Clipboard", 0xF0EA },   // alias
        { "LightbulbO", 0xF0EB },
        { "Exchange", 0xF0EC },
        { "CloudDownload", 0xF0ED },
        { "CloudUpload", 0xF0EE },
        { "UserMd", 0xF0F0 },
        { "Stethoscope", 0xF0F1 },
        { "Suitcase", 0xF0F2 },
        { "BellO", 0xF0A2 },
        { "Coffee", 0xF0F4 },
        { "Cutlery", 0xF0F5 },
        { "FileTextO", 0xF0F6 },
        { "BuildingO", 0xF0F7 },
        { "HospitalO", 0xF0F8 },
        { "Ambulance", 0xF0F9 },
        { "Medkit", 0xF0FA },
        { "FighterJet", 0xF0FB },
        { "Beer", 0xF0FC },
        { "HSquare", 0xF0FD },
        { "PlusSquare", 0xF0FE },
        { "AngleDoubleLeft", 0xF100 },
        { "AngleDoubleRight", 0xF101 },
        { "AngleDoubleUp", 0xF102 },
        { "AngleDoubleDown", 0xF103 },
        { "AngleLeft", 0xF104 },
        { "AngleRight", 0xF105 },
        { "AngleUp", 0xF106 },
        { "AngleDown", 0xF107 },
        { "Desktop", 0xF108 },
        { "Laptop", 0xF109 },
        { "Tablet", 0xF10A },
        { "MobilePhone", 0xF10B },
        { "Mobile", 0xF10B },   // alias
        { "CircleO", 0xF10C },
        { "QuoteLeft", 0xF10D },
        { "QuoteRight", 0xF10E },
        { "Spinner", 0xF110 },
        { "Circle", 0xF111 },
        { "MailReply", 0xF112 },
        { "Reply", 0xF112 },   // alias
        { "GithubAlt", 0xF113 },
        { "FolderO", 0xF114 },
        { "FolderOpenO", 0xF115 },
        { "SmileO", 0xF118 },
        { "FrownO", 0xF119 },
        { "MehO", 0xF11A },
        { "Gamepad", 0xF11B },
        { "KeyboardO", 0xF11C },
        { "FlagO", 0xF11D },
        { "FlagCheckered", 0xF11E },
        { "Terminal", 0xF120 },
        { "Code", 0xF121 },
        { "MailReplyAll", 0xF122 },
        { "ReplyAll", 0xF122 },   // alias
        { "StarHalfEmpty", 0xF123 },
        { "StarHalfFull", 0xF123 },   // alias
        { "StarHalfO", 0xF123 },   // alias
        { "LocationArrow", 0xF124 },
        { "Crop", 0xF125 },
        { "CodeFork", 0xF126 },
        { "Unlink", 0xF127 },
        { "ChainBroken", 0xF127 },   // alias
        { "Question", 0xF128 },
        { "Info", 0xF129 },
        { "Exclamation", 0xF12A },
        { "Superscript", 0xF12B },
        { "Subscript", 0xF12C },
        { "Eraser", 0xF12D },
        { "PuzzlePiece", 0xF12E },
        { "Microphone", 0xF130 },
        { "MicrophoneSlash", 0xF131 },
        { "Shield", 0xF132 },
        { "CalendarO", 0xF133 },
        { "FireExtinguisher", 0xF134 },
        { "Rocket", 0xF135 },
        { "Maxcdn", 0xF136 },
        { "ChevronCircleLeft", 0xF137 },
        { "ChevronCircleRight", 0xF138 },
        { "ChevronCircleUp", 0xF139 },
        { "ChevronCircleDown", 0xF13A },
        { "Html5", 0xF13B },
        { "Css3", 0xF13C },
        { "Anchor", 0xF13D },
        { "UnlockAlt", 0xF13E },
        { "Bullseye", 0xF140 },
        { "EllipsisH", 0xF141 },
        { "EllipsisV", 0xF142 },
        { "RssSquare", 0xF143 },
        { "PlayCircle", 0xF144 },
        { "Ticket", 0xF145 },
        { "MinusSquare", 0xF146 },
        { "MinusSquareO", 0xF147 },
        { "LevelUp", 0xF148 },
        { "LevelDown", 0xF149 },
        { "CheckSquare", 0xF14A },
        { "PencilSquare", 0xF14B },
        { "ExternalLinkSquare", 0xF14C },
        { "ShareSquare", 0xF14D },
        { "Compass", 0xF14E },
        { "ToggleDown", 0xF150 },
        { "CaretSquareODown", 0xF150 },   // alias
        { "ToggleUp", 0xF151 },
        { "CaretSquareOUp", 0xF151 },   // alias
        { "ToggleRight", 0xF152 },
        { "CaretSquareORight", 0xF152 },   // alias
        { "Euro", 0xF153 },
        { "Eur", 0xF153 },   // alias
        { "Gbp", 0xF154 },
        { "Dollar", 0xF155 },
        { "Usd", 0xF155 },   // alias
        { "Rupee", 0xF156 },
        { "Inr", 0xF156 },   // alias
        { "Cny", 0xF157 },
        { "Rmb", 0xF157 },   // alias
        { "Yen", 0xF157 },   // alias
        { "Jpy", 0xF157 },   // alias
        { "Ruble", 0xF158 },
        { "Rouble", 0xF158 },   // alias
        { "Rub", 0xF158 },   // alias
        { "Won", 0xF159 },
        { "Krw", 0xF159 },   // alias
        { "Bitcoin", 0xF15A },
        { "Btc", 0xF15A },   // alias
        { "File", 0xF15B },
        { "FileText", 0xF15C },
        { "SortAlphaAsc", 0xF15D },
        { "SortAlphaDesc", 0xF15E },
        { "SortAmountAsc", 0xF160 },
        { "SortAmountDesc", 0xF161 },
        { "SortNumericAsc", 0xF162 },
        { "SortNumericDesc", 0xF163 },
        { "ThumbsUp", 0xF164 },
        { "ThumbsDown", 0xF165 },
        { "YoutubeSquare", 0xF166 },
        { "Youtube", 0xF167 },
        { "Xing", 0xF168 },
        { "XingSquare", 0xF169 },
        { "YoutubePlay", 0xF16A },
        { "Dropbox", 0xF16B },
        { "StackOverflow", 0xF16C },
        { "Instagram", 0xF16D },
        { "Flickr", 0xF16E },
        { "Adn", 0xF170 },
        { "Bitbucket", 0xF171 },
        { "BitbucketSquare", 0xF172 },
        { "Tumblr", 0xF173 },
        { "TumblrSquare", 0xF174 },
        { "LongArrowDown", 0xF175 },
        { "LongArrowUp", 0xF176 },
        { "LongArrowLeft", 0xF177 },
        { "LongArrowRight", 0xF178 },
        { "Apple", 0xF179 },
        { "Windows", 0xF17A },
        { "Android", 0xF17B },
        { "Linux", 0xF17C },
        { "Dribbble", 0xF17D },
        { "Skype", 0xF17E },
        { "Foursquare", 0xF180 },
        { "Trello", 0xF181 },
        { "Female", 0xF182 },
        { "Male", 0xF183 },
        { "Gittip", 0xF184 },
        { "Gratipay", 0xF184 },   // alias
        { "SunO", 0xF185 },
        { "MoonO", 0xF186 },
        { "Archive", 0xF187 },
        { "Bug", 0xF188 },
        { "Vk", 0xF189 },
        { "Weibo", 0xF18A },
        { "Renren", 0xF18B },
        { "Pagelines", 0xF18C },
        { "StackExchange", 0xF18D },
        { "ArrowCircleORight", 0xF18E },
        { "ArrowCircleOLeft", 0xF190 },
        { "ToggleLeft", 0xF191 },
        { "CaretSquareOLeft", 0xF191 },   // alias
        { "DotCircleO", 0xF192 },
        { "Wheelchair", 0xF193 },
        { "VimeoSquare", 0xF194 },
        { "TurkishLira", 0xF195 },
        { "Try", 0xF195 },   // alias
        { "PlusSquareO", 0xF196 },
        { "SpaceShuttle", 0xF197 },
        { "Slack", 0xF198 },
        { "EnvelopeSquare", 0xF199 },
        { "Wordpress", 0xF19A },
        { "Openid", 0xF19B },
        { "Institution", 0xF19C },
        { "Bank", 0xF19C },   // alias
        { "University", 0xF19C },   // alias
        { "MortarBoard", 0xF19D },
        { "GraduationCap", 0xF19D },   // alias
        { "Yahoo", 0xF19E },
        { "Google", 0xF1A0 },
        { "Reddit", 0xF1A1 },
        { "RedditSquare", 0xF1A2 },
        { "StumbleuponCircle", 0xF1A3 },
        { "Stumbleupon", 0xF1A4 },
        { "Delicious", 0xF1A5 },
        { "Digg", 0xF1A6 },
        { "PiedPiperPp", 0xF1A7 },
        { "PiedPiperAlt", 0xF1A8 },
        { "Drupal", 0xF1A9 },
        { "Joomla", 0xF1AA },
        { "Language", 0xF1AB },
        { "Fax", 0xF1AC },
        { "Building", 0xF1AD },
        { "Child", 0xF1AE },
        { "Paw", 0xF1B0 },
        { "Spoon", 0xF1B1 },
        { "Cube", 0xF1B2 },
        { "Cubes", 0xF1B3 },
        { "Behance", 0xF1B4 },
        { "BehanceSquare", 0xF1B5 },
        { "Steam", 0xF1B6 },
        { "SteamSquare", 0xF1B7 },
        { "Recycle", 0xF1B8 },
        { "Automobile", 0xF1B9 },
        { "Car", 0xF1B9 },   // alias
        { "Cab", 0xF1BA },
        { "Taxi", 0xF1BA },   // alias
        { "Tree", 0xF1BB },
        { "Spotify", 0xF1BC },
        { "Deviantart", 0xF1BD },
        { "Soundcloud", 0xF1BE },
        { "Database", 0xF1C0 },
        { "FilePdfO", 0xF1C1 },
        { "FileWordO", 0xF1C2 },
        { "FileExcelO", 0xF1C3 },
        { "FilePowerpointO", 0xF1C4 },
        { "FilePhotoO", 0xF1C5 },
        { "FilePictureO", 0xF1C5 },   // alias
        { "FileImageO", 0xF1C5 },   // alias
        { "FileZipO", 0xF1C6 },
        { "FileArchiveO", 0xF1C6 },   // alias
        { "FileSoundO", 0xF1C7 },
        { "FileAudioO", 0xF1C7 },   // alias
        { "FileMovieO", 0xF1C8 },
        { "FileVideoO", 0xF1C8 },   // alias
        { "FileCodeO", 0xF1C9 },
        { "Vine", 0xF1CA },
        { "Codepen", 0xF1CB },
        { "Jsfiddle", 0xF1CC },
        { "LifeBouy", 0xF1CD },
        { "LifeBuoy", 0xF1CD },   // alias
        { "LifeSaver", 0xF1CD },   // alias
        { "Support", 0xF1CD },   // alias
        { "LifeRing", 0xF1CD },   // alias
        { "CircleONotch", 0xF1CE },
        { "Ra", 0xF1D0 },
        { "Resistance", 0xF1D0 },   // alias
        { "Rebel", 0xF1D0 },   // alias
        { "Ge", 0xF1D1 },
        { "Empire", 0xF1D1 },   // alias
        { "GitSquare", 0xF1D2 },
        { "Git", 0xF1D3 },
        { "YCombinatorSquare", 0xF1D4 },
        { "YcSquare", 0xF1D4 },   // alias
        { "HackerNews", 0xF1D4 },   // alias
        { "TencentWeibo", 0xF1D5 },
        { "Qq", 0xF1D6 },
        { "Wechat", 0xF1D7 },
        { "Weixin", 0xF1D7 },   // alias
        { "Send", 0xF1D8 },
        { "PaperPlane", 0xF1D8 },   // alias
        { "SendO", 0xF1D9 },
        { "PaperPlaneO", 0xF1D9 },   // alias
        { "History", 0xF1DA },
        { "CircleThin", 0xF1DB },
        { "Header", 0xF1DC },
        { "Paragraph", 0xF1DD },
        { "Sliders", 0xF1DE },
        { "ShareAlt", 0xF1E0 },
        { "ShareAltSquare", 0xF1E1 },
        { "Bomb", 0xF1E2 },
        { "SoccerBallO", 0xF1E3 },
        { "FutbolO", 0xF1E3 },   // alias
        { "Tty", 0xF1E4 },
        { "Binoculars", 0xF1E5 },
        { "Plug", 0xF1E6 },
        { "Slideshare", 0xF1E7 },
        { "Twitch", 0xF1E8 },
        { "Yelp", 0xF1E9 },
        { "NewspaperO", 0xF1EA },
        { "Wifi", 0xF1EB },
        { "Calculator", 0xF1EC },
        { "Paypal", 0xF1ED },
        { "GoogleWallet", 0xF1EE },
        { "CcVisa", 0xF1F0 },
        { "CcMastercard", 0xF1F1 },
        { "CcDiscover", 0xF1F2 },
        { "CcAmex", 0xF1F3 },
        { "CcPaypal", 0xF1F4 },
        { "CcStripe", 0xF1F5 },
        { "BellSlash", 0xF1F6 },
        { "BellSlashO", 0xF1F7 },
        { "Trash", 0xF1F8 },
        { "Copyright", 0xF1F9 },
        { "At", 0xF1FA },
        { "Eyedropper", 0xF1FB },
        { "PaintBrush", 0xF1FC },
        { "BirthdayCake", 0xF1FD },
        { "AreaChart", 0xF1FE },
        { "PieChart", 0xF200 },
        { "LineChart", 0xF201 },
        { "Lastfm", 0xF202 },
        { "LastfmSquare", 0xF203 },
        { "ToggleOff", 0xF204 },
        { "ToggleOn", 0xF205 },
        { "Bicycle", 0xF206 },
        { "Bus", 0xF207 },
        { "Ioxhost", 0xF208 },
        { "Angellist", 0xF209 },
        { "Cc", 0xF20A },
        { "Shekel", 0xF20B },
        { "Sheqel", 0xF20B },   // alias
        { "Ils", 0xF20B },   // alias
        { "Meanpath", 0xF20C },
        { "Buysellads", 0xF20D },
        { "Connectdevelop", 0xF20E },
        { "Dashcube", 0xF210 },
        { "Forumbee", 0xF211 },
        { "Leanpub", 0xF212 },
        { "Sellsy", 0xF213 },
        { "Shirtsinbulk", 0xF214 },
        { "Simplybuilt", 0xF215 },
        { "Skyatlas", 0xF216 },
        { "CartPlus", 0xF217 },
        { "CartArrowDown", 0xF218 },
        { "Diamond", 0xF219 },
        { "Ship", 0xF21A },
        { "UserSecret", 0xF21B },
        { "Motorcycle", 0xF21C },
        { "StreetView", 0xF21D },
        { "Heartbeat", 0xF21E },
        { "Venus", 0xF221 },
        { "Mars", 0xF222 },
        { "Mercury", 0xF223 },
        { "Intersex", 0xF224 },
        { "Transgender", 0xF224 },   // alias
        { "TransgenderAlt", 0xF225 },
        { "VenusDouble", 0xF226 },
        { "MarsDouble", 0xF227 },
        { "VenusMars", 0xF228 },
        { "MarsStroke", 0xF229 },
        { "MarsStrokeV", 0xF22A },
        { "MarsStrokeH", 0xF22B },
        { "Neuter", 0xF22C },
        { "Genderless", 0xF22D },
        { "FacebookOfficial", 0xF230 },
        { "PinterestP", 0xF231 },
        { "Whatsapp", 0xF232 },
        { "Server", 0xF233 },
        { "UserPlus", 0xF234 },
        { "UserTimes", 0xF235 },
        { "Hotel", 0xF236 },
        { "Bed", 0xF236 },   // alias
        { "Viacoin", 0xF237 },
        { "Train", 0xF238 },
        { "Subway", 0xF239 },
        { "Medium", 0xF23A },
        { "Yc", 0xF23B },
        { "YCombinator", 0xF23B },   // alias
        { "OptinMonster", 0xF23C },
        { "Opencart", 0xF23D },
        { "Expeditedssl", 0xF23E },
        { "Battery4", 0xF240 },
        { "Battery", 0xF240 },   // alias
        { "BatteryFull", 0xF240 },   // alias
        { "Battery3", 0xF241 },
        { "BatteryThreeQuarters", 0xF241 },   // alias
        { "Battery2", 0xF242 },
        { "BatteryHalf", 0xF242 },   // alias
        { "Battery1", 0xF243 },
        { "BatteryQuarter", 0xF243 },   // alias
        { "Battery0", 0xF244 },
        { "BatteryEmpty", 0xF244 },   // alias
        { "MousePointer", 0xF245 },
        { "ICursor", 0xF246 },
        { "ObjectGroup", 0xF247 },
        { "ObjectUngroup", 0xF248 },
        { "StickyNote", 0xF249 },
        { "StickyNoteO", 0xF24A },
        { "CcJcb", 0xF24B },
        { "CcDinersClub", 0xF24C },
        { "Clone", 0xF24D },
        { "BalanceScale", 0xF24E },
        { "HourglassO", 0xF250 },
        { "Hourglass1", 0xF251 },
        { "HourglassStart", 0xF251 },   // alias
        { "Hourglass2", 0xF252 },
        { "HourglassHalf", 0xF252 },   // alias
        { "Hourglass3", 0xF253 },
        { "HourglassEnd", 0xF253 },   // alias
        { "Hourglass", 0xF254 },
        { "HandGrabO", 0xF255 },
        { "HandRockO", 0xF255 },   // alias
        { "HandStopO", 0xF256 },
        { "HandPaperO", 0xF256 },   // alias
        { "HandScissorsO", 0xF257 },
        { "HandLizardO", 0xF258 },
        { "HandSpockO", 0xF259 },
        { "HandPointerO", 0xF25A },
        { "HandPeaceO", 0xF25B },
        { "Trademark", 0xF25C },
        { "Registered", 0xF25D },
        { "CreativeCommons", 0xF25E },
        { "Gg", 0xF260 },
        { "GgCircle", 0xF261 },
        { "Tripadvisor", 0xF262 },
        { "Odnoklassniki", 0xF263 },
        { "OdnoklassnikiSquare", 0xF264 },
        { "GetPocket", 0xF265 },
        { "WikipediaW", 0xF266 },
        { "Safari", 0xF267 },
        { "Chrome", 0xF268 },
        { "Firefox", 0xF269 },
        { "Opera", 0xF26A },
        { "InternetExplorer", 0xF26B },
        { "Tv", 0xF26C },
        { "Television", 0xF26C },   // alias
        { "Contao", 0xF26D },
        { "500px", 0xF26E },
        { "Amazon", 0xF270 },
        { "CalendarPlusO", 0xF271 },
        { "CalendarMinusO", 0xF272 },
        { "CalendarTimesO", 0xF273 },
        { "CalendarCheckO", 0xF274 },
        { "Industry", 0xF275 },
        { "MapPin", 0xF276 },
        { "MapSigns", 0xF277 },
        { "MapO", 0xF278 },
        { "Map", 0xF279 },
        { "Commenting", 0xF27A },
        { "CommentingO", 0xF27B },
        { "Houzz", 0xF27C },
        { "Vimeo", 0xF27D },
        { "BlackTie", 0xF27E },
        { "Fonticons", 0xF280 },
        { "RedditAlien", 0xF281 },
        { "Edge", 0xF282 },
        { "CreditCardAlt", 0xF283 },
        { "Codiepie", 0xF284 },
        { "Modx", 0xF285 },
        { "FortAwesome", 0xF286 },
        { "Usb", 0xF287 },
        { "ProductHunt", 0xF288 },
        { "Mixcloud", 0xF289 },
        { "Scribd", 0xF28A },
        { "PauseCircle", 0xF28B },
        { "PauseCircleO", 0xF28C },
        { "StopCircle", 0xF28D },
        { "StopCircleO", 0xF28E },
        { "ShoppingBag", 0xF290 },
        { "ShoppingBasket", 0xF291 },
        { "Hashtag", 0xF292 },
        { "Bluetooth", 0xF293 },
        { "BluetoothB", 0xF294 },
        { "Percent", 0xF295 },
        { "Gitlab", 0xF296 },
        { "Wpbeginner", 0xF297 },
        { "Wpforms", 0xF298 },
        { "Envira", 0xF299 },
        { "UniversalAccess", 0xF29A },
        { "WheelchairAlt", 0xF29B },
        { "QuestionCircleO", 0xF29C },
        { "Blind", 0xF29D },
        { "AudioDescription", 0xF29E },
        { "VolumeControlPhone", 0xF2A0 },
        { "Braille", 0xF2A1 },
        { "AssistiveListeningSystems", 0xF2A2 },
        { "AslInterpreting", 0xF2A3 },
        { "AmericanSignLanguageInterpreting", 0xF2A3 },   // alias
        { "Deafness", 0xF2A4 },
        { "HardOfHearing", 0xF2A4 },   // alias
        { "Deaf", 0xF2A4 },   // alias
        { "Glide", 0xF2A5 },
        { "GlideG", 0xF2A6 },
        { "Signing", 0xF2A7 },
        { "SignLanguage", 0xF2A7 },   // alias
        { "LowVision", 0xF2A8 },
        { "Viadeo", 0xF2A9 },
        { "ViadeoSquare", 0xF2AA },
        { "Snapchat", 0xF2AB },
        { "SnapchatGhost", 0xF2AC },
        { "SnapchatSquare", 0xF2AD },
        { "PiedPiper", 0xF2AE },
        { "FirstOrder", 0xF2B0 },
        { "Yoast", 0xF2B1 },
        { "Themeisle", 0xF2B2 },
        { "GooglePlusCircle", 0xF2B3 },
        { "GooglePlusOfficial", 0xF2B3 },   // alias
        { "Fa", 0xF2B4 },
        { "FontAwesome", 0xF2B4 },   // alias
        { "HandshakeO", 0xF2B5 },
        { "EnvelopeOpen", 0xF2B6 },
        { "EnvelopeOpenO", 0xF2B7 },
        { "Linode", 0xF2B8 },
        { "AddressBook", 0xF2B9 },
        { "AddressBookO", 0xF2BA },
        { "Vcard", 0xF2BB },
        { "AddressCard", 0xF2BB },   // alias
        { "VcardO", 0xF2BC },
        { "AddressCardO", 0xF2BC },   // alias
        { "UserCircle", 0xF2BD },
        { "UserCircleO", 0xF2BE },
        { "UserO", 0xF2C0 },
        { "IdBadge", 0xF2C1 },
        { "DriversLicense", 0xF2C2 },
        { "IdCard", 0xF2C2 },   // alias
        { "DriversLicenseO", 0xF2C3 },
        { "IdCardO", 0xF2C3 },   // alias
        { "Quora", 0xF2C4 },
        { "FreeCodeCamp", 0xF2C5 },
        { "Telegram", 0xF2C6 },
        { "Thermometer4", 0xF2C7 },
        { "Thermometer", 0xF2C7 },   // alias
        { "ThermometerFull", 0xF2C7 },   // alias
        { "Thermometer3", 0xF2C8 },
        { "ThermometerThreeQuarters", 0xF2C8 },   // alias
        { "Thermometer2", 0xF2C9 },
        { "ThermometerHalf", 0xF2C9 },   // alias
        { "Thermometer1", 0xF2CA },
        { "ThermometerQuarter", 0xF2CA },   // alias
        { "Thermometer0", 0xF2CB },
        { "ThermometerEmpty", 0xF2CB },   // alias
        { "Shower", 0xF2CC },
        { "Bathtub", 0xF2CD },
        { "S15", 0xF2CD },   // alias
        { "Bath", 0xF2CD },   // alias
        { "Podcast", 0xF2CE },
        { "WindowMaximize", 0xF2D0 },
        { "WindowMinimize", 0xF2D1 },
        { "WindowRestore", 0xF2D2 },
        { "TimesRectangle", 0xF2D3 },
        { "WindowClose", 0xF2D3 },   // alias
        { "TimesRectangleO", 0xF2D4 },
        { "WindowCloseO", 0xF2D4 },   // alias
        { "Bandcamp", 0xF2D5 },
        { "Grav", 0xF2D6 },
        { "Etsy", 0xF2D7 },
        { "Imdb", 0xF2D8 },
        { "Ravelry", 0xF2D9 },
        { "Eercast", 0xF2DA },
        { "Microchip", 0xF2DB },
        { "SnowflakeO", 0xF2DC },
        { "Superpowers", 0xF2DD },
        { "Wpexplorer", 0xF2DE },
        { "Meetup", 0xF2E0 },
    };

    // Derived lookups built once from rows, kept in parallel with it: index i of nameList, names
    // and glyphs all describe rows[i]. nameList has one extra null entry at its end.
    struct Tables
    {
        // Walks rows once, in order. That keeps the three containers aligned with the row numbers
        // used by codePoint and glyph.
        Tables()
        {
            // For rows[0] ("Glass", 0xF000), the first pass puts "Glass" at nameList[0] and a
            // one-character String holding 0xF000 at glyphs[0].
            for (auto& r : rows)
            {
                // Stores the pointer to the row's string literal, not a copy. The literal has
                // static storage, so the pointer stays valid for the whole program.
                nameList.push_back (r.name);
                // charToString makes a String of exactly one character. glyph can then hand out a
                // ready String by reference instead of building one per call.
                glyphs.add (juce::String::charToString (r.codePoint));
            }

            // The null terminator lets the array be read without a separate count. Both the
            // StringArray constructor on the next line and callers of nameList() depend on it.
            // nameList is never changed after this, so the pointer returned by data() is never
            // invalidated by a reallocation.
            nameList.push_back (nullptr);
            // The StringArray constructor that takes a null-terminated array of C strings copies
            // every name up to the terminator. The result has exactly as many entries as rows,
            // with each name at its row number.
            names = juce::StringArray (nameList.data());
        }

        // Null-terminated array of pointers into rows, one per row plus the terminator. nameList()
        // exposes it for callers that want plain C strings.
        std::vector<const char*> nameList;
        // The names as Strings, searched by rowOf. Its indexOf is case-sensitive, so "glass" does
        // not find the "Glass" row.
        juce::StringArray names;
        // One single-character String per row, read by glyph.
        juce::StringArray glyphs;
    };

    // Gives the one Tables instance. It is built on the first call, not at program start, so code
    // that only uses codePoint never pays for building it.
    const Tables& tables()
    {
        // A function-local static is initialised exactly once. The language makes concurrent first
        // calls wait for that single construction rather than run it twice. It lives until the
        // program ends, so references taken from it stay valid.
        static const Tables t;
        return t;
    }

    // Checked at compile time. Adding or removing a row without updating numRows stops the build,
    // because codePoint and glyph bound their row argument by numRows and would otherwise read
    // past the table or ignore its last rows.
    static_assert (sizeof (rows) / sizeof (rows[0]) == numRows, "the icon table has 786 rows");
}

// The returned array ends with a null pointer. It has one slot more than there are rows, and the
// pointers stay valid for the life of the program.
const char* const* nameList()               { return tables().nameList.data(); }
// Row-ordered names: index i is the name of row i. The first call builds the shared tables.
const juce::StringArray& names()            { return tables().names; }

// Maps a row number to its code point. It reads rows directly, without touching the lazily built
// tables.
juce::juce_wchar codePoint (int row)
{
    // isPositiveAndBelow accepts 0 to numRows - 1. Any other row, negative or too large, gives 0.
    // For example, rowOf("Glass") is 0, so the result is 0xF000. An unknown name gives rowOf of -1
    // and therefore 0 here. Rows "Remove", "Close" and "Times" all give 0xF00D.
    return juce::isPositiveAndBelow (row, numRows) ? rows[row].codePoint : 0;
}

// Returns the row's character as a one-character String, by reference into the shared tables. No
// String is built per call, and the reference stays valid for the whole program.
const juce::String& glyph (int row)
{
    // Empty String answered for any row outside the table. It is static so the returned reference
    // does not dangle after the function returns.
    static const juce::String none;
    // A row out of range, such as the -1 that rowOf returns for an unknown name, yields the empty
    // String rather than indexing glyphs. Callers can test the result with isEmpty instead of
    // checking the row first.
    return juce::isPositiveAndBelow (row, numRows) ? tables().glyphs[row] : none;
}

// Finds the row number of a name, exactly as spelled, or -1 when no row has it. The result is
// meant for codePoint and glyph, which both accept -1 and answer 0 or an empty String.
int rowOf (const juce::String& name)
{
    // indexOf compares case-sensitively and returns the first matching index. An alias finds its
    // own row rather than the row of the name it shares a code point with: "Close" gives the row
    // after "Remove", though both hold the same code point.
    return names().indexOf (name);
}
}
