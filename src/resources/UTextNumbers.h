/*
 * Gives names to the numbers by which the program looks up its user texts; nothing here runs, the
 * names are compile-time integers. They are inline constexpr, so many sources can include the list
 * and share one definition of each. Most names stand for a literal, three are aliases of a name
 * declared further up, and a few open a run of numbers whose later members have no name of their
 * own. Numbers in a section are often not consecutive and may interleave with those of other
 * sections, so a new number has to be checked against the whole list.
 */
#pragma once

#include <cstdint>

// The text numbers of the program's user texts, each declared once. Every number here has
// its text in data/texts/engine_texts.txt, and no other source declares or spells a text
// number: the text-list test checks both. Code asks for a text through resourceText()
// (resources/UResourceHooks.h) with one of these names. Keys ("IDS_...") name themselves
// and are written where they are used; the same test checks that each one has a text.

namespace vx {

// --- common dialogs and the project file ---
inline constexpr int32_t TEXT_FILE_NEWER_VERSION = 197591077;
// The names all have the type int32_t, so the compiler cannot notice when two of them are swapped.
// Pairs that differ by one, such as this and the name above, need care at the call.
inline constexpr int32_t TEXT_FILE_NEWER_VERSION_READ = 197591078;
inline constexpr int32_t TEXT_PROJECT_NO_PROJECT = 201064621;
inline constexpr int32_t TEXT_PROJECT_VERSION_DECLINED = 201064622;
inline constexpr int32_t TEXT_PROJECT_SAVE_FAILED = 201064623;
// The numbers step back here, from 201064623 to 201064597. Code must not count through this
// section: TEXT_PROJECT_NO_PROJECT plus 3 is 201064624, which is TEXT_PANEL_TREE_ENDHEIGHT and not
// a project message.
inline constexpr int32_t TEXT_PROJECT_LOAD_FAILED = 201064597;
inline constexpr int32_t TEXT_PROJECT_SAVING = 201064598;
inline constexpr int32_t TEXT_PROJECT_SAVED = 201064599;

// --- object viewer ---
inline constexpr int32_t TEXT_OV_HINT_EXPORT = 196935684;
// The twelve hints run without a gap from 196935684 to 196935695, in the order in which they are
// declared.
inline constexpr int32_t TEXT_OV_HINT_OPEN = 196935685;
inline constexpr int32_t TEXT_OV_HINT_DELETE = 196935686;
inline constexpr int32_t TEXT_OV_HINT_RESET = 196935687;
inline constexpr int32_t TEXT_OV_HINT_AXES = 196935688;
inline constexpr int32_t TEXT_OV_HINT_NORMALS = 196935689;
inline constexpr int32_t TEXT_OV_HINT_LINES = 196935690;
inline constexpr int32_t TEXT_OV_HINT_FILLED_LINES = 196935691;
inline constexpr int32_t TEXT_OV_HINT_LOG = 196935692;
inline constexpr int32_t TEXT_OV_HINT_TREE = 196935693;
inline constexpr int32_t TEXT_OV_HINT_ACTIVE = 196935694;
inline constexpr int32_t TEXT_OV_HINT_SEARCH = 196935695;
// The value 196935696 is left out between the last hint and this one, so the status texts start 13
// above TEXT_OV_HINT_EXPORT, not 12.
inline constexpr int32_t TEXT_OV_STATUS_SOURCE = 196935697;
inline constexpr int32_t TEXT_OV_STATUS_NAME = 196935698;
inline constexpr int32_t TEXT_OV_STATUS_CAMERA = 196935699;
inline constexpr int32_t TEXT_OV_MENU_STATISTICS = 196935700;
inline constexpr int32_t TEXT_OV_MENU_CANCEL = 196935701;
inline constexpr int32_t TEXT_OV_NO_NODE = 196935702;
inline constexpr int32_t TEXT_OV_SOURCE_GONE = 196935703;
inline constexpr int32_t TEXT_OV_MESSAGE_REFUSED = 196935704;
// The two statistics texts leave the viewer's own range. They come directly behind
// TEXT_RULE_BAD_JOIN (197591196), which belongs to the environments.
inline constexpr int32_t TEXT_OV_STATISTICS = 197591197;
inline constexpr int32_t TEXT_OV_STATISTICS_EXPANDED = 197591198;
inline constexpr int32_t TEXT_OVEXPORT_FILE = 206831617;
inline constexpr int32_t TEXT_OVEXPORT_UNAVAILABLE = 206831618;
inline constexpr int32_t TEXT_OVEXPORT_NOT_WRITTEN = 206831619;

// --- inputs of a project (height points and areas alike) ---
inline constexpr int32_t TEXT_FILES_COUNT = 197591202;
inline constexpr int32_t TEXT_INPUT_LOADING = 201064555;
// Input and environment messages interleave from here: 201064557 and 201064559 are
// TEXT_ENVIRONMENT_EMPTY and TEXT_ENVIRONMENT_UNREADABLE. Adding 1 to this number therefore gives
// an environment text, adding 2 gives TEXT_INPUT_UNREADABLE.
inline constexpr int32_t TEXT_INPUT_REREAD = 201064556;
inline constexpr int32_t TEXT_INPUT_UNREADABLE = 201064558;
inline constexpr int32_t TEXT_INPUT_UNKNOWN_KIND = 201064560;

// --- the project tree's branches ---
inline constexpr int32_t TEXT_TREE_PROJECT = 201064524;
inline constexpr int32_t TEXT_TREE_PICTURES = 201064525;
inline constexpr int32_t TEXT_TREE_VERTICES = 201064526;
inline constexpr int32_t TEXT_TREE_AREAS = 201064527;
// The branches cannot be numbered through from TEXT_TREE_PROJECT. 201064528 has no name here, and
// 201064530, between this branch and the environments, is TEXT_BUILDINGS_ROOT in the next section.
inline constexpr int32_t TEXT_TREE_TREES = 201064529;
inline constexpr int32_t TEXT_TREE_ENVIRONMENTS = 201064531;

// --- buildings ---
inline constexpr int32_t TEXT_BUILDINGS_ROOT = 201064530;
inline constexpr int32_t TEXT_POL_GROUND_OPEN = 201064572;
inline constexpr int32_t TEXT_IMAGE_NOT_POWER_OF_TWO = 201064561;
inline constexpr int32_t TEXT_POL_CODE_UNKNOWN = 201064573;
// This number sits between TEXT_MISSING_ZONE (197591086) and TEXT_TRIMZ_REFUSED (197591088), both
// declared with the coordinates. A message added there must not take 197591087 as a gap.
inline constexpr int32_t TEXT_QT_OUTSIDE_CELLS = 197591087;
inline constexpr int32_t TEXT_QT_TOO_DEEP = 201064700;
inline constexpr int32_t TEXT_ROOF_RIDGES_NOT_CUT = 201064701;

// --- trees ---
inline constexpr int32_t TEXT_TREES_ACTIVE = 201064580;
// Both neighbours of this value are in use by other sections: 201064606 is TEXT_RANGE_NOT_CONVEX
// and 201064608 is TEXT_BUILDINGS_NO_ENVIRONMENT.
inline constexpr int32_t TEXT_TREES_POLY_HOLE = 201064607;
inline constexpr int32_t TEXT_TREES_TOO_MANY = 201064690;
inline constexpr int32_t TEXT_TREES_NOT_TRANSFORMED = 201064691;

// --- environments ---
inline constexpr int32_t TEXT_RULE_BAD_OPERATOR = 197591194;
inline constexpr int32_t TEXT_RULE_NO_COLUMN = 197591195;
// The three rule messages end here. The next value, 197591197, is already TEXT_OV_STATISTICS, so a
// fourth message needs a number from elsewhere.
inline constexpr int32_t TEXT_RULE_BAD_JOIN = 197591196;
inline constexpr int32_t TEXT_ENVIRONMENT_EMPTY = 201064557;
inline constexpr int32_t TEXT_ENVIRONMENT_UNREADABLE = 201064559;
inline constexpr int32_t TEXT_RANGE_NOT_CONVEX = 201064606;

// --- environment dialogs ---
// Format entries of the new-environment dialog: "caption;file patterns".
inline constexpr int32_t TEXT_ENV_FORMAT_USER_GROUP = 201850881;
inline constexpr int32_t TEXT_ENV_FORMAT_SHAPE_GROUP = 201850882;
inline constexpr int32_t TEXT_ENV_FORMAT_ADV_GROUP = 201850883;
inline constexpr int32_t TEXT_ENV_FORMAT_SHAPE = 201850884;
inline constexpr int32_t TEXT_ENV_FORMAT_ADV_GROUPS = 201850885;
// The format entries end at 201850885, and this number follows after four values without a name. A
// loop over the formats has to stop at TEXT_ENV_FORMAT_ADV_GROUPS instead of running on to this
// name.
inline constexpr int32_t TEXT_ENV_NEW_GROUP_NAME = 201850890;
// The property-group editor.
inline constexpr int32_t TEXT_PGROUPS_SEARCH_H = 201981954;
// The editor's nineteen texts run without a gap from 201981954 to 201981972. Inserting one in the
// middle would shift the numbers behind it, and the text list would then have to change with them.
inline constexpr int32_t TEXT_PGROUPS_RANGE_H = 201981955;
inline constexpr int32_t TEXT_PGROUPS_NEW_H = 201981956;
inline constexpr int32_t TEXT_PGROUPS_COPY_H = 201981957;
inline constexpr int32_t TEXT_PGROUPS_DELETE_H = 201981958;
inline constexpr int32_t TEXT_PGROUPS_CLEAR_H = 201981959;
inline constexpr int32_t TEXT_PGROUPS_CHECK_H = 201981960;
inline constexpr int32_t TEXT_PGROUPS_ASK_DELETE = 201981961;
inline constexpr int32_t TEXT_PGROUPS_ASK_CLEAR = 201981962;
inline constexpr int32_t TEXT_PGROUPS_NEW_NAME = 201981963;
inline constexpr int32_t TEXT_PGROUPS_NEW_FOLDER = 201981964;
inline constexpr int32_t TEXT_PGROUPS_ASK_DELETE_FOLDER = 201981965;
inline constexpr int32_t TEXT_PGROUPS_RENAME_C = 201981966;
inline constexpr int32_t TEXT_PGROUPS_RENAME_P = 201981967;
inline constexpr int32_t TEXT_PGROUPS_MENU_FOLDER = 201981968;
inline constexpr int32_t TEXT_PGROUPS_MENU_DELETE = 201981969;
inline constexpr int32_t TEXT_PGROUPS_MENU_ON = 201981970;
inline constexpr int32_t TEXT_PGROUPS_MENU_OFF = 201981971;
inline constexpr int32_t TEXT_PGROUPS_MENU_CANCEL = 201981972;

// --- sectors and generation ---
inline constexpr int32_t TEXT_PROJECT_CALC_SECTORS = 201064550;
inline constexpr int32_t TEXT_ZERO_FAR_FROM_EXTENT = 201064612;
inline constexpr int32_t TEXT_MAP_PREVIEWS_DAMAGED = 201075101;
// The value continues the generation messages: TEXT_GENERATE_DONE, at the end of this section, is
// 201064568. The order of declaration says nothing about the order of the numbers here.
inline constexpr int32_t TEXT_MAP_PREVIEWS_CANCELLED = 201064569;
inline constexpr int32_t TEXT_MAP_SECTOR_INFO = 201064603;
inline constexpr int32_t TEXT_GENERATE_PROGRESS = 197591203;
// Distinct from TEXT_GENERATE_CANCELLED (201064567): there are two texts for a cancelled
// generation, and the caller chooses between them by name.
inline constexpr int32_t TEXT_GENERATE_CANCELLED_CLEANED = 197591478;
inline constexpr int32_t TEXT_GENERATE_UNDEFINED_NODES = 201064562;
inline constexpr int32_t TEXT_GRID_MISSING = 201064574;
inline constexpr int32_t TEXT_PICTURE_KIND_MISMATCH = 201064576;
inline constexpr int32_t TEXT_PICTURE_DUPLICATE = 201064614;
inline constexpr int32_t TEXT_PICTURE_DIALOG_CAPTION = 202506240;
inline constexpr int32_t TEXT_GENERATE_TEXTURES = 201064563;
inline constexpr int32_t TEXT_GENERATE_TERRAIN = 201064564;
// The value 201064565 has no name here, so this number is two above TEXT_GENERATE_TERRAIN. The
// three names from here on are consecutive again.
inline constexpr int32_t TEXT_GENERATE_TEXTURE_FAILED = 201064566;
inline constexpr int32_t TEXT_GENERATE_CANCELLED = 201064567;
inline constexpr int32_t TEXT_GENERATE_DONE = 201064568;

// --- coordinates and projections ---
inline constexpr int32_t TEXT_MISSING_ZONE = 197591086;
inline constexpr int32_t TEXT_TRIMZ_REFUSED = 197591088;
// The next five form one run, 197591460 to 197591464: projection, plan system, Helmert, ellipsoid,
// datum. TEXT_MISSING_ZONE is not part of it, although its name follows the same pattern.
inline constexpr int32_t TEXT_MISSING_PROJECTION = 197591460;
inline constexpr int32_t TEXT_MISSING_PLANSYSTEM = 197591461;
inline constexpr int32_t TEXT_MISSING_HELMERT = 197591462;
inline constexpr int32_t TEXT_MISSING_ELLIPSOID = 197591463;
inline constexpr int32_t TEXT_MISSING_DATUM = 197591464;
inline constexpr int32_t TEXT_TRANSFORM_NO_SOURCE_DATUM = 197591476;
// The value behind this one, 197591478, is TEXT_GENERATE_CANCELLED_CLEANED from the generation
// section, so the transformation messages cannot grow upwards.
inline constexpr int32_t TEXT_TRANSFORM_NO_TARGET_HELMERT = 197591477;
inline constexpr int32_t TEXT_NTV2_MISSING = 197591483;
inline constexpr int32_t TEXT_HELMERT_NONE = 205258929;
inline constexpr int32_t TEXT_HELMERT_CHOICE = 205258930;

// --- outlines, parameters and BIM elements ---
inline constexpr int32_t TEXT_OUTLINE_FIRST_TAKEN = 197591450;
inline constexpr int32_t TEXT_OUTLINE_NOT_CLOSED = 197591451;
inline constexpr int32_t TEXT_PARAMETER_BIM_REFUSED = 197591084;
inline constexpr int32_t TEXT_PARAMETER_TYPE_CLASH = 197591085;
// Seven consecutive numbers start here, 197591490 to 197591496. The last of them is
// TEXT_MISSING_BIM_VALUE, which is declared below, behind two names from other ranges.
inline constexpr int32_t TEXT_PARAMETER_UNKNOWN = 197591490;
inline constexpr int32_t TEXT_PARAMETERSET_NO_ID = 197591491;
inline constexpr int32_t TEXT_PARAMETERSET_UNKNOWN_TYPE = 197591492;
inline constexpr int32_t TEXT_PARAMETERSET_VALUE_TOO_LARGE = 197591493;
inline constexpr int32_t TEXT_PARAMETERSET_TOO_DEEP = 197591494;
inline constexpr int32_t TEXT_PARAMETERSET_VALUE_NOT_TEXT = 197591495;
inline constexpr int32_t TEXT_COPY_OF = 197591401;
inline constexpr int32_t TEXT_DUPLICATE_STORAGE = 197591448;
inline constexpr int32_t TEXT_MISSING_BIM_VALUE = 197591496;

// --- scene objects and textures ---
inline constexpr int32_t TEXT_TRIANGULATION_FAILED = 197591100;
// This number lies inside the run of folder names, between TEXT_FOLDER_OTHER (197591395) and
// TEXT_FOLDER_OBJECTS (197591397), but it belongs to no folder.
inline constexpr int32_t TEXT_ENTITY_NAME = 197591396;
inline constexpr int32_t TEXT_UNKNOWN_SOURCE_CLASS = 197591415;
inline constexpr int32_t TEXT_DDS_NOT_WRITTEN_AS_BMP = 197591083;
// TEXT_FILE_READ is an alias of this name, so a new number or wording here changes the message of
// the model import as well. The declaration has to stay above the alias, because a constexpr
// initializer can only use a name that is already declared.
inline constexpr int32_t TEXT_TEXTURE_IMAGE_READ = 197591434;
inline constexpr int32_t TEXT_TEXTURE_IMAGE_MISSING = 197591435;

// --- 3-D model import ---
// The file an import reads (the same text serves texture images).
inline constexpr int32_t TEXT_FILE_READ = TEXT_TEXTURE_IMAGE_READ;
inline constexpr int32_t TEXT_OBJ_CONTENT_WITHOUT_FACES = 197591443;
inline constexpr int32_t TEXT_IMPORT_MESH_EMPTY = 197591444;
// Heads what the engine reported while reading an IFC file.
inline constexpr int32_t TEXT_IFC_IMPORT_PROTOCOL = 197591097;

// --- folders of a resource inventory ---
inline constexpr int32_t TEXT_FOLDER_STREAMS = 197591390;
inline constexpr int32_t TEXT_FOLDER_STRING_TABLES = 197591391;
inline constexpr int32_t TEXT_FOLDER_BITMAPS = 197591392;
inline constexpr int32_t TEXT_FOLDER_TEXTURES = 197591393;
inline constexpr int32_t TEXT_FOLDER_XML = 197591394;
inline constexpr int32_t TEXT_FOLDER_OTHER = 197591395;
// One higher than the count suggests. The six folders above take 197591390 to 197591395, and the
// next value is TEXT_ENTITY_NAME, so a lookup that adds a folder index to TEXT_FOLDER_STREAMS
// would show the wrong text for this folder.
inline constexpr int32_t TEXT_FOLDER_OBJECTS = 197591397;

// --- units of measure: the name of unit type N is TEXT_UNIT_N ---
inline constexpr int32_t TEXT_UNIT_1 = 197591270;
// No formula covers all units: type 4 has the number directly behind type 1, and no name exists
// for type 2. Code has to map a unit type to its name case by case or treat the exceptions first.
inline constexpr int32_t TEXT_UNIT_4 = 197591271;
inline constexpr int32_t TEXT_UNIT_SCALE = 197591274; // unit type 3, with the value as parameter
// From here to TEXT_UNIT_19 the number is 197591270 plus the unit type: type 5 gives 197591275 and
// type 19 gives 197591289.
inline constexpr int32_t TEXT_UNIT_5 = 197591275;
inline constexpr int32_t TEXT_UNIT_6 = 197591276; // also unit type 20
inline constexpr int32_t TEXT_UNIT_7 = 197591277;
inline constexpr int32_t TEXT_UNIT_8 = 197591278;
inline constexpr int32_t TEXT_UNIT_9 = 197591279;
inline constexpr int32_t TEXT_UNIT_10 = 197591280;
inline constexpr int32_t TEXT_UNIT_11 = 197591281;
inline constexpr int32_t TEXT_UNIT_12 = 197591282;
inline constexpr int32_t TEXT_UNIT_13 = 197591283;
inline constexpr int32_t TEXT_UNIT_14 = 197591284;
inline constexpr int32_t TEXT_UNIT_15 = 197591285;
inline constexpr int32_t TEXT_UNIT_16 = 197591286;
inline constexpr int32_t TEXT_UNIT_17 = 197591287;
inline constexpr int32_t TEXT_UNIT_18 = 197591288;
inline constexpr int32_t TEXT_UNIT_19 = 197591289;
// Type 20 shares the text of type 6 and takes no number of its own, so the offset drops by one
// from here on. Type 21 is 197591269 + 21 = 197591290; the formula for types 5 to 19 would give
// 197591291, the text of type 22.
inline constexpr int32_t TEXT_UNIT_21 = 197591290;
inline constexpr int32_t TEXT_UNIT_22 = 197591291;
inline constexpr int32_t TEXT_UNIT_23 = 197591292;

// --- names of keys in shortcuts ---
inline constexpr int32_t TEXT_KEY_BACKSPACE = 197591293;
// The eighteen key names run without a gap from 197591293 to 197591310. They begin directly behind
// TEXT_UNIT_23 (197591292), so a further unit cannot simply take the next number.
inline constexpr int32_t TEXT_KEY_TAB = 197591294;
inline constexpr int32_t TEXT_KEY_ESCAPE = 197591295;
inline constexpr int32_t TEXT_KEY_ENTER = 197591296;
inline constexpr int32_t TEXT_KEY_SPACE = 197591297;
inline constexpr int32_t TEXT_KEY_PAGE_UP = 197591298;
inline constexpr int32_t TEXT_KEY_PAGE_DOWN = 197591299;
inline constexpr int32_t TEXT_KEY_END = 197591300;
inline constexpr int32_t TEXT_KEY_HOME = 197591301;
inline constexpr int32_t TEXT_KEY_LEFT = 197591302;
inline constexpr int32_t TEXT_KEY_UP = 197591303;
inline constexpr int32_t TEXT_KEY_RIGHT = 197591304;
inline constexpr int32_t TEXT_KEY_DOWN = 197591305;
inline constexpr int32_t TEXT_KEY_INSERT = 197591306;
inline constexpr int32_t TEXT_KEY_DELETE = 197591307;
inline constexpr int32_t TEXT_KEY_SHIFT = 197591308;
inline constexpr int32_t TEXT_KEY_CTRL = 197591309;
inline constexpr int32_t TEXT_KEY_ALT = 197591310;

// --- parameter grids, popups and the object choice ---
inline constexpr int32_t TEXT_EDITOR_CAPTION = 197787648;
inline constexpr int32_t TEXT_NO_EXTENSION = 197591110;
inline constexpr int32_t TEXT_EXPORT_CSV = 197591119;
inline constexpr int32_t TEXT_COPY_CAPTION = 197591121;
inline constexpr int32_t TEXT_COPY_VALUE_POINT = 197591122;
inline constexpr int32_t TEXT_COPY_VALUE_COMMA = 197591123;
inline constexpr int32_t TEXT_COPY = 197591124;
inline constexpr int32_t TEXT_PASTE = 197591125;
inline constexpr int32_t TEXT_EXPAND_ALL = 197591126;
inline constexpr int32_t TEXT_COLLAPSE_ALL = 197591127;
// The values 197591128 and 197591129 have no name here, so this entry is three above
// TEXT_COLLAPSE_ALL and not its direct successor.
inline constexpr int32_t TEXT_CANCEL = 197591130;
inline constexpr int32_t TEXT_DOCUMENT_OPEN = 197591181;
// Two above TEXT_DOCUMENT_OPEN, not one: 197591182 has no name here. Adding and removing are
// consecutive.
inline constexpr int32_t TEXT_DOCUMENT_ADD = 197591183;
inline constexpr int32_t TEXT_DOCUMENT_REMOVE = 197591184;
inline constexpr int32_t TEXT_SHOW_PREVIEW = 197984258;
inline constexpr int32_t TEXT_HIDE_PREVIEW = 197984259;
inline constexpr int32_t TEXT_FIND_NEXT = 197984261;

// --- server connections ---
inline constexpr int32_t TEXT_CONNECT_NAME = 197591402;
inline constexpr int32_t TEXT_CONNECT_LOGIN_URL = 197591403;
inline constexpr int32_t TEXT_CONNECT_DATA_URL = 197591404;
inline constexpr int32_t TEXT_CONNECT_USER = 197591405;
inline constexpr int32_t TEXT_CONNECT_PASSWORD = 197591406;
// The section draws on two ranges. The five names above run from 197591402 to 197591406, while the
// nine from here on run from 208601089 to 208601097.
inline constexpr int32_t TEXT_CONNECT_NEW = 208601089;
inline constexpr int32_t TEXT_CONNECT_DELETE = 208601090;
inline constexpr int32_t TEXT_CONNECT_NEW_NAME = 208601091;
inline constexpr int32_t TEXT_CONNECT_NO_SECRET_SERVICE = 208601092;
inline constexpr int32_t TEXT_CONNECT_LOGIN_FAILED = 208601093;
inline constexpr int32_t TEXT_CONNECT_LOGIN_NOT_OBJECT = 208601094;
inline constexpr int32_t TEXT_CONNECT_LOGIN_BAD_TOKEN = 208601095;
inline constexpr int32_t TEXT_CONNECT_QUERY_FAILED = 208601096;
inline constexpr int32_t TEXT_CONNECT_QUERY_NO_DATA = 208601097;

// --- the console's window ---
inline constexpr int32_t TEXT_CONSOLE_STATUS_HEAD = 201064538;

// --- the main window ---
inline constexpr int32_t TEXT_MAIN_CAPTION = 201064448;
inline constexpr int32_t TEXT_MAIN_CAPTION_CHANGED = 201064449;
inline constexpr int32_t TEXT_MAIN_STATUS_POSITION = 201064539;
// Shares the number 201064538 with the console's window, so both show the same heading and a
// change of that text reaches both. As the two names are equal, a switch cannot have a case for
// each of them.
inline constexpr int32_t TEXT_MAIN_STATUS_ACTIVITY = TEXT_CONSOLE_STATUS_HEAD;
inline constexpr int32_t TEXT_MAIN_ASK_SAVE = 201064543;
inline constexpr int32_t TEXT_MAIN_LOG_HINT = 201064518;
inline constexpr int32_t TEXT_MAIN_SECTORS_TOO_MANY = 201064611;
// Project files, set-up and new data.
inline constexpr int32_t TEXT_MAIN_OPEN_ELSEWHERE = 201064544;
inline constexpr int32_t TEXT_MAIN_SAVE_ELSEWHERE = 201064545;
// Commands on the selection, and generation.
inline constexpr int32_t TEXT_MAIN_ASK_DELETE = 201064546;
// One of two questions about deleting. Its name limits it to a group that is filled, so the caller
// has to look at the group's content before it chooses between this and TEXT_MAIN_ASK_DELETE.
inline constexpr int32_t TEXT_MAIN_ASK_DELETE_FILLED_GROUP = 201064547;
inline constexpr int32_t TEXT_MAIN_BUILDINGS_PREVIEW = 201064571;
inline constexpr int32_t TEXT_MAIN_ASK_GENERATE = 201064548;
inline constexpr int32_t TEXT_MAIN_GENERATE_FAILED = 201064613;
inline constexpr int32_t TEXT_MAIN_SECTOR_STATISTICS = 201064610;
inline constexpr int32_t TEXT_MAIN_SECTORS_AREA = 201064533;
inline constexpr int32_t TEXT_MAIN_SELECTION_AREA = 201064534;
inline constexpr int32_t TEXT_MAIN_TREES_GROUP_NAME = 201064535;
inline constexpr int32_t TEXT_MAIN_TREES_GROUP_CAPTION = 201064609;
// In number order the prompt comes first: it is 201064532, the sector area 201064533, the
// selection area 201064534 and the group name 201064535. The caption lies apart at 201064609.
inline constexpr int32_t TEXT_MAIN_TREES_GROUP_PROMPT = 201064532;
inline constexpr int32_t TEXT_MAIN_EMPTY_ASK = 201064549;
inline constexpr int32_t TEXT_MAIN_NOISE_DIFFERENCE = 201064615;
// Difference, day and night are consecutive, 201064615 to 201064617, with the difference first.
inline constexpr int32_t TEXT_MAIN_NOISE_DAY = 201064616;
inline constexpr int32_t TEXT_MAIN_NOISE_NIGHT = 201064617;
inline constexpr int32_t TEXT_MAIN_TREE_NO_TYPE = 201064589;

// --- the project tree's context menu ---
inline constexpr int32_t TEXT_TREEMENU_CLOSE = 201064642;
inline constexpr int32_t TEXT_TREEMENU_VERTICES_ON = 201064643;
// The switching entries come in pairs, and the text for off is one above the text for on:
// 201064643 and 201064644 for the vertices, up to 201064653 and 201064654 for the environments. A
// new pair should keep this order.
inline constexpr int32_t TEXT_TREEMENU_VERTICES_OFF = 201064644;
inline constexpr int32_t TEXT_TREEMENU_PICTURES_ON = 201064645;
inline constexpr int32_t TEXT_TREEMENU_PICTURES_OFF = 201064646;
inline constexpr int32_t TEXT_TREEMENU_TREES_ON = 201064647;
inline constexpr int32_t TEXT_TREEMENU_TREES_OFF = 201064648;
inline constexpr int32_t TEXT_TREEMENU_BUILDINGS_ON = 201064649;
inline constexpr int32_t TEXT_TREEMENU_BUILDINGS_OFF = 201064650;
inline constexpr int32_t TEXT_TREEMENU_LIST_ON = 201064651;
inline constexpr int32_t TEXT_TREEMENU_LIST_OFF = 201064652;
inline constexpr int32_t TEXT_TREEMENU_ENVIRONMENTS_ON = 201064653;
inline constexpr int32_t TEXT_TREEMENU_ENVIRONMENTS_OFF = 201064654;
inline constexpr int32_t TEXT_TREEMENU_SAVE_POLYGONS = 201064655;
inline constexpr int32_t TEXT_TREEMENU_LINK_ENVIRONMENT = 201064656;
// The value 201064657 is left out, so this is two above TEXT_TREEMENU_LINK_ENVIRONMENT. The
// entries from here to TEXT_TREEMENU_TREE_LAYER are consecutive again.
inline constexpr int32_t TEXT_TREEMENU_SAVE_ATTRIBUTES = 201064658;
inline constexpr int32_t TEXT_TREEMENU_SAVE_ENVIRONMENT = 201064659;
inline constexpr int32_t TEXT_TREEMENU_SAVE_POINTS = 201064660;
inline constexpr int32_t TEXT_TREEMENU_TREE_LAYER = 201064661;

// --- contracts ---
inline constexpr int32_t TEXT_CONTRACT_BUILDINGS = 201064552;
inline constexpr int32_t TEXT_CONTRACT_AREAS = 201064553;
inline constexpr int32_t TEXT_CONTRACT_TARGET_NTV2 = 201064586;
inline constexpr int32_t TEXT_CONTRACT_UNKNOWN_SYSTEM = 201064587;
inline constexpr int32_t TEXT_CONTRACT_UNKNOWN_NTV2 = 201064588;
// The value just below, 201064589, is TEXT_MAIN_TREE_NO_TYPE and no contract message. The
// contract's numbers therefore fall into short groups: 586 to 588, 590 to 592 and 594 to 596 in
// the last three digits.
inline constexpr int32_t TEXT_CONTRACT_CORNER = 201064590;
inline constexpr int32_t TEXT_CONTRACT_FAILED = 201064591;
inline constexpr int32_t TEXT_CONTRACT_WRITE_FAILED = 201064592;
inline constexpr int32_t TEXT_CONTRACT_UNSAVED = 201064594;
// The rules editor reuses this text through TEXT_RULES_IMPORT_UNREADABLE, so its wording has to
// suit an import file as well as a contract.
inline constexpr int32_t TEXT_CONTRACT_RULES_UNREADABLE = 201064595;
inline constexpr int32_t TEXT_CONTRACT_RULE_ROOT_MISSING = 201064596;

// --- noise results and constants ---
inline constexpr int32_t TEXT_SONIC_ROWS = 206110773;
inline constexpr int32_t TEXT_SONIC_COLS = 206110774;
inline constexpr int32_t TEXT_SONIC_STATION = 206110775;
// Level and difference names are consecutive, but they lie 120 and more above the rows, columns
// and station, which form their own run from 206110773 to 206110775.
inline constexpr int32_t TEXT_SONIC_LEVEL_NAME = 206110895;
inline constexpr int32_t TEXT_SONIC_DIFF_NAME = 206110896;
inline constexpr int32_t TEXT_SONIC_NO_CONSTANTS = 206110904;
inline constexpr int32_t TEXT_SONIC_BAD_CONSTANTS = 206110905;
inline constexpr int32_t TEXT_SONIC_NO_AXIS_POSITION = 206110918;

// --- project dialogs ---
inline constexpr int32_t TEXT_OUTLINE_FORMAT_XY = 201129985;
inline constexpr int32_t TEXT_OUTLINE_FORMAT_YX = 201129986;
inline constexpr int32_t TEXT_AREA_OUTLINE_CAPTION = 201195521;
inline constexpr int32_t TEXT_AREA_RECTANGLE_CAPTION = 201261057;
inline constexpr int32_t TEXT_CELL_DEFAULT_HINT = 202637315;
inline constexpr int32_t TEXT_GRID_PIXEL_SIZE = 202768392;
inline constexpr int32_t TEXT_TEX_DEFAULT_HINT = 202833923;
inline constexpr int32_t TEXT_OPTIONS_START = 202899460;
inline constexpr int32_t TEXT_OPTIONS_STARTMODE = 202899461;
// One text holds the whole choice list for the row named just above. Most choice lists follow
// their row's caption directly, as here, but not all of them do.
inline constexpr int32_t TEXT_OPTIONS_STARTMODE_CHOICES = 202899462;
// Default transformation dialog: row captions and choice lists.
inline constexpr int32_t TEXT_SETUP_MODE = 203030529;
inline constexpr int32_t TEXT_SETUP_MODE_CHOICES = 203030530;
inline constexpr int32_t TEXT_SETUP_SOURCE = 203030531;
inline constexpr int32_t TEXT_SETUP_PLANSYSTEM = 203030532;
inline constexpr int32_t TEXT_SETUP_LH = 203030533;
inline constexpr int32_t TEXT_SETUP_BH = 203030534;
inline constexpr int32_t TEXT_SETUP_HELMERT = 203030535;
inline constexpr int32_t TEXT_SETUP_PRESET = 203030536;
inline constexpr int32_t TEXT_SETUP_OWN_PARAMETERS = 203030537;
inline constexpr int32_t TEXT_SETUP_HELMERT_MODE = 203030538;
inline constexpr int32_t TEXT_SETUP_HELMERT_MODE_CHOICES = 203030539;
inline constexpr int32_t TEXT_SETUP_ROTATION_UNIT = 203030540;
inline constexpr int32_t TEXT_SETUP_HELMERT_INVERSE = 203030541;
// An exception among the choice lists: it stands two above its caption TEXT_SETUP_ROTATION_UNIT
// (203030540), because TEXT_SETUP_HELMERT_INVERSE lies between them. Caption plus 1 would show the
// wrong text in this dialog.
inline constexpr int32_t TEXT_SETUP_ROTATION_UNIT_CHOICES = 203030542;
// Shifts dx, dy, dz, rotations ex, ey, ez and the scale follow one after the other.
inline constexpr int32_t TEXT_SETUP_DX = 203030543;
// The seven numbers from TEXT_SETUP_DX end directly below: dx is 203030543, dz 203030545, ex
// 203030546 and the scale 203030549. An eighth parameter would run into this caption.
inline constexpr int32_t TEXT_SETUP_GRID = 203030550;
inline constexpr int32_t TEXT_SETUP_GRID_TABLE = 203030551;
inline constexpr int32_t TEXT_SETUP_GRID_INVERSE = 203030552;
inline constexpr int32_t TEXT_SETUP_MAP_MODE = 203030553;
inline constexpr int32_t TEXT_SETUP_MAP_MODE_CHOICES = 203030554;
inline constexpr int32_t TEXT_SETUP_POINTS = 203030555;
// Source points Q1 to Q3, then target points Z1 to Z3.
inline constexpr int32_t TEXT_SETUP_POINT_Q1 = 203030556;
// The six points fill the numbers before this one: Q1 is 203030556, Q3 203030558, Z1 203030559 and
// Z3 203030561. Target point n is therefore TEXT_SETUP_POINT_Q1 + 2 + n, and a fourth point on
// either side would not fit.
inline constexpr int32_t TEXT_SETUP_HEIGHT_MODE = 203030562;
inline constexpr int32_t TEXT_SETUP_HEIGHT_MODE_CHOICES = 203030563;
inline constexpr int32_t TEXT_SETUP_HEIGHT = 203030564;
inline constexpr int32_t TEXT_SETUP_HEIGHT_DELTA = 203030565;
// The captions for a point's x and y are separate texts outside the run of point names, so they
// serve whichever of the six points is shown.
inline constexpr int32_t TEXT_SETUP_POINT_X = 203030566;
inline constexpr int32_t TEXT_SETUP_POINT_Y = 203030567;

// Project set-up dialog: button hints, row captions, choice lists and the removal question.
inline constexpr int32_t TEXT_PS_ADD_RESOURCE = 202964994;
inline constexpr int32_t TEXT_PS_REMOVE_RESOURCE = 202964995;
// Project file, information, resource id, terrain resource id, output folder, output file name,
// part number and number of parts follow one after the other.
inline constexpr int32_t TEXT_PS_FILENAME = 202964997;
// These names must keep their places relative to TEXT_PS_FILENAME. Counted from there, the
// information is 1, the resource id 2 and the number of parts 7, which gives 202965004,
// TEXT_PS_MAXPART.
inline constexpr int32_t TEXT_PS_INFO = 202964998;
inline constexpr int32_t TEXT_PS_RID = 202964999;
inline constexpr int32_t TEXT_PS_DGMRID = 202965000;
inline constexpr int32_t TEXT_PS_PATH = 202965001;
inline constexpr int32_t TEXT_PS_OUTPUT = 202965002;
inline constexpr int32_t TEXT_PS_PART = 202965003;
inline constexpr int32_t TEXT_PS_MAXPART = 202965004;
// The run that starts at TEXT_PS_FILENAME ends one below this number, so another row there would
// collide with the page captions.
inline constexpr int32_t TEXT_PS_PAGE_PROJECT = 202965005;
inline constexpr int32_t TEXT_PS_PAGE_GENERATION = 202965006;
inline constexpr int32_t TEXT_PS_TARGET = 202965007;
inline constexpr int32_t TEXT_PS_PLANSYSTEM = 202965008;
inline constexpr int32_t TEXT_PS_LH = 202965009;
inline constexpr int32_t TEXT_PS_BH = 202965010;
inline constexpr int32_t TEXT_PS_USE_HELMERT = 202965011;
// This dialog covers much the same Helmert settings as the transformation dialog but in another
// order: the preset follows the inverse switch here and precedes the mode there. A fixed
// difference between TEXT_PS and TEXT_SETUP numbers does not exist.
inline constexpr int32_t TEXT_PS_HELMERT = 202965012;
inline constexpr int32_t TEXT_PS_HELMERT_MODE = 202965013;
inline constexpr int32_t TEXT_PS_HELMERT_MODE_CHOICES = 202965014;
inline constexpr int32_t TEXT_PS_ROTATION_UNIT = 202965015;
// Directly behind its caption here, unlike TEXT_SETUP_ROTATION_UNIT_CHOICES, which is two above
// its own.
inline constexpr int32_t TEXT_PS_ROTATION_UNIT_CHOICES = 202965016;
inline constexpr int32_t TEXT_PS_HELMERT_INVERSE = 202965017;
inline constexpr int32_t TEXT_PS_PRESET = 202965018;
inline constexpr int32_t TEXT_PS_OWN_PARAMETERS = 202965019;
// Shifts dx, dy, dz, rotations ex, ey, ez and the scale follow one after the other.
inline constexpr int32_t TEXT_PS_DX = 202965020;
// The seven values before this one belong to the Helmert parameters: dx is 202965020, ex 202965023
// and the scale 202965026. Only dx has a name, so the others do not turn up in a search for their
// numbers.
inline constexpr int32_t TEXT_PS_AUTOZERO = 202965027;
inline constexpr int32_t TEXT_PS_ZERO = 202965028;
// Zero point x, y and z follow one after the other.
inline constexpr int32_t TEXT_PS_ZERO_X = 202965029;
// The zero point takes the three values before this: x is 202965029, y 202965030 and z 202965031.
inline constexpr int32_t TEXT_PS_PICTURES = 202965032;
inline constexpr int32_t TEXT_PS_TABMODE = 202965033;
inline constexpr int32_t TEXT_PS_TABMODE_CHOICES = 202965034;
inline constexpr int32_t TEXT_PS_TRNSPRNT = 202965035;
inline constexpr int32_t TEXT_PS_COLTRS = 202965036;
inline constexpr int32_t TEXT_PS_COLTRSTOL = 202965037;
inline constexpr int32_t TEXT_PS_GENERATION = 202965038;
inline constexpr int32_t TEXT_PS_SECTORGRID = 202965039;
inline constexpr int32_t TEXT_PS_SECTORGRID_VALUE = 202965040;
inline constexpr int32_t TEXT_PS_COLDEF = 202965041;
inline constexpr int32_t TEXT_PS_ALPHABLEND = 202965042;
inline constexpr int32_t TEXT_PS_ALPHA = 202965043;
inline constexpr int32_t TEXT_PS_DEFALPHA = 202965044;
inline constexpr int32_t TEXT_PS_COLDGM = 202965045;
inline constexpr int32_t TEXT_PS_OVERSAMPLING = 202965046;
inline constexpr int32_t TEXT_PS_NOMODEL = 202965047;
inline constexpr int32_t TEXT_PS_OPTIMIZE = 202965048;
inline constexpr int32_t TEXT_PS_OPTIMIZE_CHOICES = 202965049;
inline constexpr int32_t TEXT_PS_OPTIMIZE_DEVIATION = 202965050;
inline constexpr int32_t TEXT_PS_HEIGHTS = 202965051;
inline constexpr int32_t TEXT_PS_HEIGHTER = 202965052;
inline constexpr int32_t TEXT_PS_HEIGHTER_CHOICES = 202965053;
inline constexpr int32_t TEXT_PS_IDWR = 202965054;
inline constexpr int32_t TEXT_PS_IDWP = 202965055;
inline constexpr int32_t TEXT_PS_IDWP_CHOICES = 202965056;
inline constexpr int32_t TEXT_PS_ENVIRONMENTS = 202965057;
inline constexpr int32_t TEXT_PS_ENVGRID = 202965058;
inline constexpr int32_t TEXT_PS_ENVDGM = 202965059;
// The values 202965060 and 202965061 have no name here, so the question is three above the last
// row caption.
inline constexpr int32_t TEXT_PS_REMOVE_QUESTION = 202965062;

// --- environment style editor and its pages ---
// The range rows take the texts after TEXT_ENVPRP_RANGE_KIND (see addRangeRows).
inline constexpr int32_t TEXT_ENVPRP_NO_RULE = 201916419;
inline constexpr int32_t TEXT_ENVPRP_GENERAL = 202047488;
inline constexpr int32_t TEXT_ENVPRP_TAG_DEFINED = 202047489;
inline constexpr int32_t TEXT_ENVPRP_TAG = 202047490;
inline constexpr int32_t TEXT_ENVPRP_RANGE = 202047491;
inline constexpr int32_t TEXT_ENVPRP_RANGE_KIND = 202047492;
// The range rows have to fit between TEXT_ENVPRP_RANGE_KIND (202047492) and this number, which
// leaves seven values, 202047493 to 202047499.
inline constexpr int32_t TEXT_ENVPRP_DRAWING = 202047500;
inline constexpr int32_t TEXT_ENVPRP_BORDER = 202047501;
inline constexpr int32_t TEXT_ENVPRP_BORDER_STYLE = 202047502;
// The gaps between these numbers are not even. Counted from TEXT_ENVPRP_BORDER, the style is 1,
// the colour 4, the back colour 6, the width 8 and the transparency 11.
inline constexpr int32_t TEXT_ENVPRP_BORDER_COLOR = 202047505;
inline constexpr int32_t TEXT_ENVPRP_BORDER_BACKCOLOR = 202047507;
inline constexpr int32_t TEXT_ENVPRP_BORDER_WIDTH = 202047509;
inline constexpr int32_t TEXT_ENVPRP_BORDER_TRANSPARENCY = 202047512;
inline constexpr int32_t TEXT_ENVPRP_FILL = 202047514;
inline constexpr int32_t TEXT_ENVPRP_FILL_STYLE = 202047515;
inline constexpr int32_t TEXT_ENVPRP_FILL_COLOR = 202047518;
// The fill does not follow the pattern of the border: it has a distance and no back colour. Offset
// 6 from the heading is its width, where the border has its back colour, and the transparency is
// 12 instead of 11.
inline constexpr int32_t TEXT_ENVPRP_FILL_WIDTH = 202047520;
inline constexpr int32_t TEXT_ENVPRP_FILL_DISTANCE = 202047523;
inline constexpr int32_t TEXT_ENVPRP_FILL_TRANSPARENCY = 202047526;
inline constexpr int32_t TEXT_ENVPRP_LINE = 202047528;
inline constexpr int32_t TEXT_ENVPRP_LINE_STYLE = 202047529;
inline constexpr int32_t TEXT_ENVPRP_LINE_COLOR = 202047532;
// The line block repeats the border's offsets exactly: 202047528 + 6 is this back colour, as
// 202047501 + 6 is the border's. Code shared by both can work from the heading, but it cannot
// serve the fill.
inline constexpr int32_t TEXT_ENVPRP_LINE_BACKCOLOR = 202047534;
inline constexpr int32_t TEXT_ENVPRP_LINE_WIDTH = 202047536;
inline constexpr int32_t TEXT_ENVPRP_LINE_TRANSPARENCY = 202047539;
inline constexpr int32_t TEXT_ENVPRP_GROUP = 202047541;
inline constexpr int32_t TEXT_ENVPRP_USES_GROUP = 202047542;
inline constexpr int32_t TEXT_ENVPRP_GROUP_CHOICE = 202047543;
inline constexpr int32_t TEXT_ENVPRP_NO_GROUP = 202047544;
inline constexpr int32_t TEXT_ENVPRP_GROUP_NAME = 202047545;
inline constexpr int32_t TEXT_ENVPRP_POINTSIZE = 202047546;
// --- batches ---
inline constexpr int32_t TEXT_BATCH_HINT_NEW_STEP = 200867841;
// The ten hints are consecutive, 200867841 to 200867850, while the other batch texts start at
// 200867860. A loop over the hints ends at TEXT_BATCH_HINT_OPEN.
inline constexpr int32_t TEXT_BATCH_HINT_DELETE_STEP = 200867842;
inline constexpr int32_t TEXT_BATCH_HINT_RENAME_STEP = 200867843;
inline constexpr int32_t TEXT_BATCH_HINT_PREVIOUS_STEP = 200867844;
inline constexpr int32_t TEXT_BATCH_HINT_NEXT_STEP = 200867845;
inline constexpr int32_t TEXT_BATCH_HINT_MOVE_UP = 200867846;
inline constexpr int32_t TEXT_BATCH_HINT_MOVE_DOWN = 200867847;
inline constexpr int32_t TEXT_BATCH_HINT_NEW_BATCH = 200867848;
inline constexpr int32_t TEXT_BATCH_HINT_SAVE = 200867849;
inline constexpr int32_t TEXT_BATCH_HINT_OPEN = 200867850;
inline constexpr int32_t TEXT_BATCH_STEP_READY = 200867860;
inline constexpr int32_t TEXT_BATCH_NEW_QUESTION = 200867861;
inline constexpr int32_t TEXT_BATCH_DELETE_QUESTION = 200867862;
inline constexpr int32_t TEXT_BATCH_CLOSE_QUESTION = 200867863;
inline constexpr int32_t TEXT_BATCH_RENAME_CAPTION = 200867864;
inline constexpr int32_t TEXT_BATCH_RENAME_PROMPT = 200867865;
inline constexpr int32_t TEXT_BATCH_RUN_QUESTION = 200867866;
// The information texts take eight consecutive numbers up to TEXT_BATCH_INFO_SAVE_CLOSE
// (200867874). The messages follow at once with 200867875, so there is no room for a ninth.
inline constexpr int32_t TEXT_BATCH_INFO_DGM = 200867867;
inline constexpr int32_t TEXT_BATCH_INFO_TREES = 200867868;
inline constexpr int32_t TEXT_BATCH_INFO_BUILDINGS = 200867869;
inline constexpr int32_t TEXT_BATCH_INFO_ENVIRONMENTS = 200867870;
inline constexpr int32_t TEXT_BATCH_INFO_CONTENT = 200867871;
inline constexpr int32_t TEXT_BATCH_INFO_ZERO = 200867872;
inline constexpr int32_t TEXT_BATCH_INFO_CLOSE = 200867873;
inline constexpr int32_t TEXT_BATCH_INFO_SAVE_CLOSE = 200867874;
inline constexpr int32_t TEXT_BATCH_UNKNOWN_TYPE = 200867875;
inline constexpr int32_t TEXT_BATCH_PROJECT_CHANGED = 200867876;
inline constexpr int32_t TEXT_BATCH_NO_PROJECT_FILE = 200867877;
inline constexpr int32_t TEXT_BATCH_NO_CONTENT = 200867878;
inline constexpr int32_t TEXT_BATCH_NO_TARGET = 200867879;

// --- tree dialogs ---
inline constexpr int32_t TEXT_TREES_FORMAT_CONSTRUCT = 203096065;
inline constexpr int32_t TEXT_TREES_FORMAT_POLY_CONSTRUCT = 203096066;
inline constexpr int32_t TEXT_TREES_FORMAT_BAA = 203096067;
inline constexpr int32_t TEXT_TREES_FORMAT_XYHT = 203096068;
inline constexpr int32_t TEXT_TREES_FORMAT_DXF = 203096069;
inline constexpr int32_t TEXT_TREES_FORMAT_POLY_OUTLINE = 203096070;
inline constexpr int32_t TEXT_TREES_FORMAT_POLY_TXTLR = 203096071;
inline constexpr int32_t TEXT_TREES_FORMAT_POLY_SHAPE = 203096072;
// The eight formats end at 203096072, and the names for constructed entries start nine higher. A
// loop over the formats must not run up to this value.
inline constexpr int32_t TEXT_TREES_CONSTRUCT_NAME = 203096081;
inline constexpr int32_t TEXT_TREES_POLY_CONSTRUCT_NAME = 203096082;
inline constexpr int32_t TEXT_TREES_RANGE = 203161602;
// The range rows take the texts after TEXT_TREES_RANGE_KIND (see addRangeRows).
inline constexpr int32_t TEXT_TREES_RANGE_KIND = 203161603;
// TEXT_TREES_RANGE_KIND just above and TEXT_ENVPRP_RANGE_KIND are both starting points for
// addRangeRows, so the texts behind them have to stay in the same order in both ranges. A row
// changed in one needs the same change in the other.
inline constexpr int32_t TEXT_TREES_POLY_PROPERTY = 203227139;
inline constexpr int32_t TEXT_TREES_POLY_DENSITY = 203227140;
inline constexpr int32_t TEXT_TREES_POLY_ENDHEIGHT = 203227141;
inline constexpr int32_t TEXT_TREES_POLY_HEIGHTKIND = 203227142;
inline constexpr int32_t TEXT_TREES_POLY_HEIGHTKIND_CHOICES = 203227143;
inline constexpr int32_t TEXT_TREES_POLY_HEIGHTMIN = 203227144;
inline constexpr int32_t TEXT_TREES_POLY_HEIGHTMAX = 203227145;
inline constexpr int32_t TEXT_TREES_POLY_HEIGHTFILE = 203227146;
inline constexpr int32_t TEXT_TREES_TABLE_RESET = 203292676;
inline constexpr int32_t TEXT_TREES_TABLE_UPDATE = 203292677;
inline constexpr int32_t TEXT_TREES_TABLE_DELETE = 203292678;
inline constexpr int32_t TEXT_TREES_TABLE_ADD = 203292679;
inline constexpr int32_t TEXT_TREES_TABLE_ADD_CAPTION = 203292680;
inline constexpr int32_t TEXT_TREES_TABLE_ADD_PROMPT = 203292681;
inline constexpr int32_t TEXT_TREES_TABLE_DELETE_QUESTION = 203292682;
inline constexpr int32_t TEXT_VERTEX_FORMAT_XY = 203423745;
inline constexpr int32_t TEXT_VERTEX_FORMAT_YX = 203423746;
inline constexpr int32_t TEXT_VERTEX_FORMAT_HGT = 203423747;
inline constexpr int32_t TEXT_VERTEX_PROPERTY_CAPTION = 203489280;
inline constexpr int32_t TEXT_VERTEX_OUTLINE_DELETE = 203489286;
inline constexpr int32_t TEXT_VERTEX_OUTLINE_ADD = 203489287;

// --- the main window's property panel ---
// Rows of the single-tree group.
inline constexpr int32_t TEXT_PANEL_TREE = 201064619;
inline constexpr int32_t TEXT_PANEL_TREE_TYPE = 201064620;
// The numbers jump because the next three are taken: 201064621 to 201064623 are the project
// messages from TEXT_PROJECT_NO_PROJECT on. Position and height therefore use 201064665 to
// 201064667.
inline constexpr int32_t TEXT_PANEL_TREE_X = 201064665;
inline constexpr int32_t TEXT_PANEL_TREE_Y = 201064666;
inline constexpr int32_t TEXT_PANEL_TREE_HEIGHT = 201064667;
// Back in the panel's first range, directly behind the project messages. The forest-polygon group
// continues from here with 201064625, and the numbers then stay consecutive to
// TEXT_PANEL_TEXTURES.
inline constexpr int32_t TEXT_PANEL_TREE_ENDHEIGHT = 201064624;
// Rows of the forest-polygon group; the mode choices are lines of one text.
inline constexpr int32_t TEXT_PANEL_POLY = 201064625;
inline constexpr int32_t TEXT_PANEL_POLY_OWN = 201064626;
inline constexpr int32_t TEXT_PANEL_POLY_MODE = 201064627;
inline constexpr int32_t TEXT_PANEL_POLY_MODES = 201064628;
inline constexpr int32_t TEXT_PANEL_POLY_TYPES = 201064629;
inline constexpr int32_t TEXT_PANEL_POLY_DENSITY = 201064630;
inline constexpr int32_t TEXT_PANEL_POLY_RELMIN = 201064631;
inline constexpr int32_t TEXT_PANEL_POLY_RELMAX = 201064632;
inline constexpr int32_t TEXT_PANEL_POLY_ENDHEIGHT = 201064633;
// The building groups (drawing and texture share their caption).
inline constexpr int32_t TEXT_PANEL_BUILDING = 201064634;
inline constexpr int32_t TEXT_PANEL_BUILDING_NAME = 201064635;
inline constexpr int32_t TEXT_PANEL_BUILDING_LINE = 201064636;
inline constexpr int32_t TEXT_PANEL_BUILDING_LINES = 201064637;
inline constexpr int32_t TEXT_PANEL_BUILDING_HEIGHT = 201064638;
inline constexpr int32_t TEXT_PANEL_BUILDING_RELATIVE = 201064639;
inline constexpr int32_t TEXT_PANEL_TEXTURE = 201064640;
// The last number of the panel's run; 201064642 is already TEXT_TREEMENU_CLOSE.
inline constexpr int32_t TEXT_PANEL_TEXTURES = 201064641;

// --- rules editor ---
inline constexpr int32_t TEXT_RULES_HINT_SEARCH = 202113028;
// The forty numbers of the editor run without a gap from 202113028 to 202113067, hints, questions,
// menu entries and row captions alike. Groups are told apart by name only, not by any space
// between them.
inline constexpr int32_t TEXT_RULES_HINT_NEW_RULE = 202113029;
inline constexpr int32_t TEXT_RULES_HINT_COPY = 202113030;
inline constexpr int32_t TEXT_RULES_HINT_DELETE = 202113031;
inline constexpr int32_t TEXT_RULES_HINT_DELETE_ALL = 202113032;
inline constexpr int32_t TEXT_RULES_IMPORT_QUESTION = 202113033;
inline constexpr int32_t TEXT_RULES_HINT_DEF_CLEAR = 202113034;
inline constexpr int32_t TEXT_RULES_HINT_DEF_ADD = 202113035;
inline constexpr int32_t TEXT_RULES_HINT_DEF_DELETE = 202113036;
inline constexpr int32_t TEXT_RULES_HINT_AND_ADD = 202113037;
inline constexpr int32_t TEXT_RULES_HINT_AND_DELETE = 202113038;
inline constexpr int32_t TEXT_RULES_HINT_FIELD_INSERT = 202113039;
inline constexpr int32_t TEXT_RULES_HINT_FIELD_NEW = 202113040;
inline constexpr int32_t TEXT_RULES_HINT_FIELD_REMOVE = 202113041;
inline constexpr int32_t TEXT_RULES_HINT_FIELD_COLLECT = 202113042;
inline constexpr int32_t TEXT_RULES_HINT_OPERATOR_INSERT = 202113043;
inline constexpr int32_t TEXT_RULES_HINT_ACTIVE = 202113044;
inline constexpr int32_t TEXT_RULES_OPERATORS = 202113045;
inline constexpr int32_t TEXT_RULES_NEW_RULE = 202113046;
inline constexpr int32_t TEXT_RULES_NEW_GROUP = 202113047;
inline constexpr int32_t TEXT_RULES_DELETE_RULE_QUESTION = 202113048;
inline constexpr int32_t TEXT_RULES_DELETE_GROUP_QUESTION = 202113049;
inline constexpr int32_t TEXT_RULES_DELETE_ALL_QUESTION = 202113050;
inline constexpr int32_t TEXT_RULES_RENAME_CAPTION = 202113051;
inline constexpr int32_t TEXT_RULES_RENAME_PROMPT = 202113052;
inline constexpr int32_t TEXT_RULES_FIELD_CAPTION = 202113053;
inline constexpr int32_t TEXT_RULES_FIELD_PROMPT = 202113054;
inline constexpr int32_t TEXT_RULES_MENU_NEW_RULE = 202113055;
inline constexpr int32_t TEXT_RULES_MENU_NEW_GROUP = 202113056;
inline constexpr int32_t TEXT_RULES_MENU_DELETE_RULE = 202113057;
inline constexpr int32_t TEXT_RULES_MENU_DELETE_GROUP = 202113058;
inline constexpr int32_t TEXT_RULES_MENU_COPY = 202113059;
inline constexpr int32_t TEXT_RULES_MENU_ACTIVATE = 202113060;
// As in the project tree's menu, the text for switching off is one above the text for switching
// on.
inline constexpr int32_t TEXT_RULES_MENU_DEACTIVATE = 202113061;
inline constexpr int32_t TEXT_RULES_MENU_CANCEL = 202113062;
inline constexpr int32_t TEXT_RULES_ROW_NAME = 202113063;
inline constexpr int32_t TEXT_RULES_ROW_GROUP = 202113064;
inline constexpr int32_t TEXT_RULES_GROUP_NONE = 202113065;
inline constexpr int32_t TEXT_RULES_ROW_FIRST_DEFINITION = 202113066;
// There are two captions for definition rows: the first definition has its own, and this one
// serves the rows after it.
inline constexpr int32_t TEXT_RULES_ROW_FURTHER_DEFINITION = 202113067;
// An import file that is no project with land-use definitions names itself in this text.
inline constexpr int32_t TEXT_RULES_IMPORT_UNREADABLE = TEXT_CONTRACT_RULES_UNREADABLE;

// About window
inline constexpr int32_t TEXT_ABOUT = 197722113;
inline constexpr int32_t TEXT_ABOUT_COMPONENTS = 197722114;
inline constexpr int32_t TEXT_ABOUT_COPYRIGHT = 197722115;

// --- building dialogs ---
// The texture modes 0 to 4, one line each.
inline constexpr int32_t TEXT_BUILDINGS_TEXTURE_MODES = 201457666;
// Formats of the new-buildings dialog: "caption;file patterns".
inline constexpr int32_t TEXT_BUILDINGS_FORMAT_GROUP = 201392129;
inline constexpr int32_t TEXT_BUILDINGS_FORMAT_CONSTRUCT = 201392130;
inline constexpr int32_t TEXT_BUILDINGS_FORMAT_POL = 201392131;
inline constexpr int32_t TEXT_BUILDINGS_FORMAT_CITYGML = 201392132;
inline constexpr int32_t TEXT_BUILDINGS_FORMAT_BFX = 201392133;
// The five formats end at 201392133. The four values after them have no name here, so a loop over
// the formats must stop before this name.
inline constexpr int32_t TEXT_BUILDINGS_GROUP_NAME = 201392138;
inline constexpr int32_t TEXT_BUILDINGS_CONSTRUCT_NAME = 201392139;
// This message comes from the range of the project messages, not from the dialog's own. Its
// neighbours there are TEXT_TREES_POLY_HOLE (201064607) and TEXT_MAIN_TREES_GROUP_CAPTION
// (201064609).
inline constexpr int32_t TEXT_BUILDINGS_NO_ENVIRONMENT = 201064608;

// The preview window: the hints of its buttons 1 to 6 in command order, and the heading of
// its status entry.
inline constexpr int32_t TEXT_PREVIEW_HINT_LINES = 202571777;
// Button n has the hint TEXT_PREVIEW_HINT_LINES + n - 1, so this is button 2. Buttons 3 to 6 use
// 202571779 to 202571782, which have no names.
inline constexpr int32_t TEXT_PREVIEW_HINT_HEIGHT1 = 202571778;
// Six above the first hint and directly behind that of button 6. A seventh button would show this
// heading as its hint.
inline constexpr int32_t TEXT_PREVIEW_STATUS_HEAD = 202571783;

} // namespace vx
