// indexedDB's storage and its script class, driven from script as the browser environment drives
// them: files and versions, records and their columns, keys, indexes, cursors, the reports and
// their order, the turn transactions, and bad input.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "IndexedDbTestContext.h"
#include "runtime/storage/IndexedDbConnection.h"

namespace velmo::test {
namespace {

// The sqlite3 tool's output for one command on a file.
std::string sqliteTool(const std::string& path, const std::string& command) {
    std::string line = "sqlite3 '" + path + "' '" + command + "' 2>&1";
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe)
        return "<no sqlite3>";
    std::string out;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

// ---- Files and versions -------------------------------------------------------------------------

TEST_F(IndexedDbTest, OpeningUpgradesOnlyToAHigherVersion) {
    struct Step {
        const char* open;
        const char* log;
        int64_t version;
    } steps[] = {
        {"openDb('scores', 2)", "upgrade open:db", 2},
        {"openDb('scores', 2)", "open:db", 2},
        {"openDb('scores', 1)", "open:db", 2},  // no downgrade, no error
        {"openDb('scores', 3)", "upgrade open:db", 3},
        {"openDb('scores')", "open:db", 3},
        {"openDb('fresh')", "upgrade open:db", 1},  // no version: a new database starts at 1
    };
    for (const Step& step : steps) {
        eval(step.open);
        EXPECT_EQ(takeLog(), "") << "reports wait for the completion list";
        drain();
        EXPECT_EQ(takeLog(), step.log) << step.open;
        std::string name = std::string(step.open).find("fresh") != std::string::npos ? "fresh" : "scores";
        EXPECT_EQ(readNumber(name, "PRAGMA user_version"), step.version) << step.open;
    }
    // "databases/" + the name's bytes in hexadecimal + ".sqlite".
    EXPECT_TRUE(std::filesystem::is_regular_file(*work / "work/databases/73636f726573.sqlite"));
    EXPECT_EQ(databasePath("scores"), *work / "work/databases/73636f726573.sqlite");
}

TEST_F(IndexedDbTest, UnusableNamesFailToOpenAndDeleteNothing) {
    std::filesystem::create_directories(*work / "work/databases/a");
    std::ofstream(*work / "x") << "outside the work folder";
    std::ofstream(*work / "work/databases/a/b") << "a folder's file";
    const std::string names[] = {"", ".", "..", "../x", "../../x", "a/b", "/etc/passwd",
                                 std::string("nul\0inside", 10), std::string(121, 'n')};
    for (const std::string& name : names) {
        JSValueRef args[] = {makeJsStringValue(ctx, name)};
        setGlobal("badName", args[0]);
        EXPECT_EQ(run("openDb(badName, 1); indexedDB.deleteDatabase(badName);"), "open:error") << name;
    }
    EXPECT_EQ(fileContents(*work / "x"), "outside the work folder");
    EXPECT_EQ(fileContents(*work / "work/databases/a/b"), "a folder's file");
    EXPECT_EQ(run("openDb('" + std::string(120, 'n') + "', 1)"), "upgrade open:db") << "the longest name";
}

TEST_F(IndexedDbTest, NamesThatLookLikeSideFilesAreDatabasesOfTheirOwn) {
    std::string code = R"(
        upgrade = function (d) { d.db_createObjectStore('s'); };
        openDb('x', 1);
    )";
    EXPECT_EQ(run(code), "upgrade open:db");
    EXPECT_EQ(run("db.store_add('s', cb('add'), {id: 1, owner: 'x'}); openDb('x-wal', 1);"), "add: upgrade open:db");
    EXPECT_EQ(run("db.store_add('s', cb('add'), {id: 1, owner: 'x-wal'});"), "add:");
    closeAllIndexedDbs();
    EXPECT_EQ(run("upgrade = null; openDb('x', 1); openDb('x-wal', 1);"), "open:db open:db");
    EXPECT_EQ(run("db.store_get('s', cb('wal'), 'id', 1)"), R"(wal:{"id":1.0,"owner":"x-wal"})");
    EXPECT_EQ(readNumber("x", "SELECT count(*) FROM s WHERE owner = 'x'"), 1);
}

TEST_F(IndexedDbTest, AFileThatIsNotADatabaseGivesAnOpenErrorAndStaysUntouched) {
    std::filesystem::create_directories(*work / "work/databases");
    const std::string garbage(8192, '\x5a');
    std::ofstream(databasePath("game"), std::ios::binary) << garbage;
    EXPECT_EQ(run("openDb('game', 1)"), "open:error");
    EXPECT_EQ(fileContents(databasePath("game")), garbage);
    EXPECT_EQ(IndexedDbConnection::openCount(), 0u);
}

TEST_F(IndexedDbTest, CompareKeysComparesTheTextsBytes) {
    EXPECT_EQ(evalString("[indexedDB.cmp(10, 9), indexedDB.cmp('a', 'b'), indexedDB.cmp('b', 'a'),"
                         " indexedDB.cmp('a', 'a'), indexedDB.cmp('a', 'ab'), indexedDB.cmp(1, 2)].join()"),
              "-1,-1,1,0,-1,-1");
}

// ---- Records ------------------------------------------------------------------------------------

TEST_F(IndexedDbTest, RecordsBringTheirColumnsAndKeepTheirKinds) {
    run("upgrade = function (d) { d.db_createObjectStore('people'); }; openDb('game', 1);");
    EXPECT_EQ(run("db.store_add('people', cb('a1'), {id: 1, name: 'ann', skip: {x: 1}, none: null});"
                  "db.store_add('people', cb('a2'), {id: 2, score: 5, alive: true});"
                  "db.store_add('people', cb('dup'), {id: 1, name: 'not ann'});"
                  "db.store_get('people', cb('n1'), 'id', 1);"
                  "db.store_get('people', cb('s1'), 'id', '1');"
                  "db.store_get('people', cb('n2'), 'id', 2);"),
              R"(a1: a2: dup:error n1:{"id":1.0,"name":"ann"} s1: n2:{"id":2.0,"score":5.0,"alive":1})");
    EXPECT_EQ(sqliteTool(databasePath("game"), "SELECT name FROM pragma_table_info(\"people\")"), "id\nname\nscore\nalive\n");
}

// Records of one shape reuse the names read for the previous one (and the insert statement made
// for it): each record must still keep its own fields when the names change at the same count,
// between stores, and when a getter adds a record while its own is read; inherited fields count and
// a getter that throws is left out. A store that does not exist takes nothing and gets no table.
TEST_F(IndexedDbTest, RecordsOfChangingShapesKeepTheirOwnFields) {
    run("upgrade = function (d) { d.db_createObjectStore('s'); d.db_createObjectStore('t'); }; openDb('game', 1);");
    EXPECT_EQ(run("db.store_add('s', null, {id: 1, a: 'x'});"
                  "db.store_add('s', null, {id: 2, b: 'y'});"
                  "db.store_add('t', null, {id: 3, b: 'z'});"
                  "db.store_add('s', null, {id: 4, get a() { db.store_add('t', null, {id: 5, c: 'w'}); return 'v'; }});"
                  "var child = Object.create({id: 6}); child.d = 'own';"
                  "db.store_add('s', null, child);"
                  "db.store_add('s', null, {id: 7, get e() { throw new Error('no'); }, f: 'kept'});"
                  "db.store_add('u', cb('u'), {id: 8, f: 'lost'});"
                  "db.store_add('t', null, {id: 8, f: 'kept'});"
                  "[[1, 's'], [2, 's'], [3, 't'], [4, 's'], [5, 't'], [6, 's'], [7, 's'], [8, 't']].forEach(function (k) {"
                  "    db.store_get(k[1], cb(String(k[0])), 'id', k[0]); });"),
              R"(u:error 1:{"id":1.0,"a":"x"} 2:{"id":2.0,"b":"y"} 3:{"id":3.0,"b":"z"} 4:{"id":4.0,"a":"v"} )"
              R"(5:{"id":5.0,"c":"w"} 6:{"id":6.0,"d":"own"} 7:{"id":7.0,"f":"kept"} 8:{"id":8.0,"f":"kept"})");
    EXPECT_EQ(sqliteTool(databasePath("game"), "SELECT name FROM sqlite_master WHERE type = \"table\""), "s\nt\n");
}

// A field name sent once lands where the same field did in the record before: a record that
// repeats a shorter one's names and adds one (sent before, by an older record), and the value
// column's name among repeated ones, which is never stored.
TEST_F(IndexedDbTest, RecordsRepeatingNamesOfEarlierRecordsKeepTheirOwnFields) {
    run("upgrade = function (d) { d.db_createObjectStore('s'); }; openDb('game', 1);");
    EXPECT_EQ(run("db.store_add('s', null, {id: 1, a: 'x1', b: 'y1'});"
                  "db.store_add('s', null, {id: 2, a: 'x2'});"
                  "db.store_add('s', null, {id: 3, a: 'x3', b: 'y3'});"
                  "db.store_add('s', null, {id: 4, 'velmo:value': 'no', a: 'x4'});"
                  "db.store_add('s', null, {id: 5, 'velmo:value': 'no', a: 'x5'});"
                  "db.store_add('s', null, {id: 6, b: 'y6', a: 'x6'});"
                  "[1, 2, 3, 4, 5, 6].forEach(function (k) { db.store_get('s', cb(String(k)), 'id', k); });"),
              R"(1:{"id":1.0,"a":"x1","b":"y1"} 2:{"id":2.0,"a":"x2"} 3:{"id":3.0,"a":"x3","b":"y3"} )"
              R"(4:{"id":4.0,"a":"x4"} 5:{"id":5.0,"a":"x5"} 6:{"id":6.0,"a":"x6","b":"y6"})");
}

// A record of the shape of the one before it skips the look at the table, until the schema
// changes: here the store is made again with another key and its old columns, so an insert of the
// old shape would run and store a record without its key.
TEST_F(IndexedDbTest, ARecordOfTheLastShapeIsCheckedAgainAfterTheSchemaChanges) {
    run("upgrade = function (d) { d.db_createObjectStore('s'); }; openDb('game', 1);");
    EXPECT_EQ(run("db.store_add('s', cb('a'), {id: 1, a: 'x'}); db.store_add('s', cb('b'), {id: 2, a: 'x'});"
                  "db.db_deleteObjectStore('s'); db.db_createObjectStore('s', {keyPath: 'k'});"
                  "db.store_createIndex('s', 'byId', 'id', false); db.store_createIndex('s', 'byA', 'a', false);"
                  "db.store_add('s', cb('c'), {id: 3, a: 'y'});"
                  "db.store_add('s', cb('d'), {k: 4, id: 4, a: 'z'}); db.store_add('s', cb('e'), {k: 5, id: 5, a: 'z'});"
                  "db.store_count('s', cb('count'));"),
              "a: b: c:error d: e: count:2");
}

// Records are read by script of the bindings' own: a value whose for-in throws fails its add
// without throwing at the caller (what it threw is reported), a database function called on
// another object does nothing, and a game that replaces Reflect.apply, apply or call changes
// nothing.
TEST_F(IndexedDbTest, ReadingARecordNeitherThrowsNorUsesTheGamesFunctions) {
    run("upgrade = function (d) { d.db_createObjectStore('s'); }; openDb('game', 1);");
    testing::internal::CaptureStdout();
    EXPECT_EQ(run("var keys = new Proxy({id: 1}, {ownKeys: function () { throw new Error('no keys'); }});"
                  "try { db.store_add('s', cb('proxy'), keys); log.push('returned'); } catch (e) { log.push('threw'); }"
                  "db.store_put.call({}, 's', cb('other'), 'id', {id: 3});"
                  "var join = Array.prototype.join, toText = String, codeAt = String.prototype.charCodeAt;"
                  "Reflect.apply = Function.prototype.apply = Function.prototype.call = Array.prototype.join = String ="
                  "    String.prototype.charCodeAt = function () { throw 'replaced'; };"
                  "db.store_add('s', cb('add'), {id: 2, v: 'x'});"
                  "db.store_put('s', cb('put'), 'id', {id: 2, v: 'y'});"
                  "db.store_add('s', cb('outOfLine'), 'text', 'k');"
                  "db.store_count('s', cb('count'));"
                  "db.store_get('s', cb('two'), 'id', 2);"
                  "Array.prototype.join = join; String = toText; toText.prototype.charCodeAt = codeAt;"),
              R"(returned proxy:error add: put: outOfLine: count:2 two:{"id":2.0,"v":"y"})");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Error: no keys"), std::string::npos);
}

TEST_F(IndexedDbTest, NumbersComeBackAsTheSameDoubles) {
    run("upgrade = function (d) { d.db_createObjectStore('s'); }; openDb('game', 1);");
    // SQLite's own text of a real keeps 15 digits; the rows keep every bit of the double.
    eval("var got = null; var values = [0.1 + 0.2, Math.PI, 1e300, -0.5, 5, 2e-308, Infinity];"
         "db.store_add('s', null, {id: 1, a: values[0], b: values[1], c: values[2], d: values[3], e: values[4],"
         "                         f: values[5], g: values[6]});"
         "db.store_get('s', {onSuccess: function (text) { got = JSON.parse(text); }}, 'id', 1);");
    drain();
    EXPECT_EQ(evalString("['a', 'b', 'c', 'd', 'e', 'f'].map(function (k, i) { return got[k] === values[i]; }).join()"),
              "true,true,true,true,true,true");
    EXPECT_EQ(evalString("String('g' in got)"), "false") << "an infinity has no JSON form: left out";
}

TEST_F(IndexedDbTest, PutReplacesTheWholeRecordOrAddsIt) {
    run("upgrade = function (d) { d.db_createObjectStore('s', {keyPath: 'key'}); }; openDb('game', 1);");
    EXPECT_EQ(run("db.store_add('s', cb('add'), {key: 'k', a: 1, b: 'two'});"
                  "db.store_put('s', cb('put'), 'key', {key: 'k', a: 3, c: 'new'});"
                  "db.store_put('s', cb('insert'), 'key', {key: 9, x: true});"
                  "db.store_get('s', cb('k'), 'key', 'k');"
                  "db.store_get('s', cb('nine'), 'key', 9);"),
              R"(add: put: insert: k:{"key":"k","a":3.0,"c":"new"} nine:{"key":9.0,"x":1})");
}

TEST_F(IndexedDbTest, OutOfLineKeysStoreTheValueAsJsonBesideTheKey) {
    run("upgrade = function (d) { d.db_createObjectStore('kv'); }; openDb('game', 1);");
    EXPECT_EQ(run("db.store_put('kv', cb('put'), 'id', {list: [1, 'two'], n: null}, 'k1');"
                  "db.store_put('kv', cb('again'), 'id', 'plain text', 'k1');"
                  "db.store_add('kv', cb('add'), 42, 7);"
                  "db.store_add('kv', cb('dup'), 43, 7);"
                  "db.store_add('kv', cb('objkey'), 1, {});"
                  "db.store_add('kv', cb('inline'), {id: 'i', 'velmo:value': 'never stored'});"
                  "db.store_get('kv', cb('k1'), 'id', 'k1');"
                  "db.store_get('kv', cb('seven'), 'id', 7);"
                  "db.store_get('kv', cb('i'), 'id', 'i');"),
              R"(put: again: add: dup:error objkey:error inline: )"
              R"(k1:{"id":"k1","velmo:value":"\"plain text\""} seven:{"id":7.0,"velmo:value":"42"} i:{"id":"i"})");
}

TEST_F(IndexedDbTest, KeysThatAreNoKeysFailTheirOperation) {
    run("upgrade = function (d) { d.db_createObjectStore('s'); }; openDb('game', 1);");
    EXPECT_EQ(run("db.store_add('s', cb('obj'), {id: {a: 1}});"
                  "db.store_add('s', cb('nan'), {id: NaN});"
                  "db.store_add('s', cb('none'), {name: 'no key'});"
                  "db.store_add('s', cb('empty'), {});"
                  "db.store_get('s', cb('get'), 'id', [1]);"
                  "db.store_get('s', cb('emptytext'), 'id', '');"
                  "db.store_delete('s', cb('del'), {});"
                  "db.store_count('s', cb('count'), {});"
                  "db.store_count('s', cb('all'));"),
              "obj:error nan:error none:error empty:error get:error emptytext:error del:error count:error all:0");
}

TEST_F(IndexedDbTest, CountUsesTheKeyColumnOrTheIndexColumn) {
    run("upgrade = function (d) { d.db_createObjectStore('ids'); d.db_createObjectStore('named', {keyPath: 'name'}); };"
        "openDb('game', 1);");
    EXPECT_EQ(run("db.store_add('ids', null, {id: 1, kind: 'a'});"
                  "db.store_add('ids', null, {id: 2, kind: 'a'});"
                  "db.store_add('ids', null, {id: '2', kind: 'b'});"
                  "db.store_add('named', null, {name: 'ann'});"
                  "db.store_count('ids', cb('two'), 2);"
                  "db.store_count('ids', cb('text2'), '2');"
                  "db.store_count('ids', cb('all'));"
                  "db.store_count('ids', cb('emptytext'), '');"
                  "db.store_count('ids', cb('kind'), 'a', 'kind');"
                  "db.store_count('named', cb('ann'), 'ann');"
                  "db.store_count('ids');"),
              "two:1 text2:1 all:3 emptytext:3 kind:2 ann:1");
}

TEST_F(IndexedDbTest, AUniqueIndexMadeBeforeAnyRecordIsEnforcedUntilDeleted) {
    run("upgrade = function (d) { d.db_createObjectStore('s'); d.store_createIndex('s', 'byName', 'name', true); };"
        "openDb('game', 1);");
    EXPECT_EQ(run("db.store_add('s', cb('first'), {id: 1, name: 'a'});"
                  "db.store_add('s', cb('same'), {id: 2, name: 'a'});"
                  "db.store_deleteIndex('s', 'byName');"
                  "db.store_add('s', cb('after'), {id: 3, name: 'a'});"),
              "first: same:error after:");
}

TEST_F(IndexedDbTest, QuotedSpacedAndKeywordNamesWorkAndShowQuotedInTheSchema) {
    run(R"(upgrade = function (d) {
            d.db_createObjectStore('my "best" store', {keyPath: 'select'});
            d.store_createIndex('my "best" store', 'order by', 'from', false);
        }; openDb('game', 1);)");
    EXPECT_EQ(run(R"(db.store_add('my "best" store', cb('add'), {'select': "it's", 'from': 'x"y', 'group by': 3});
                     db.store_get('my "best" store', cb('get'), 'select', "it's");
                     db.store_count('my "best" store', cb('idx'), 'x"y', 'from');)"),
              R"(add: get:{"select":"it's","from":"x\"y","group by":3.0} idx:1)");
    std::string schema = sqliteTool(databasePath("game"), ".schema");
    EXPECT_NE(schema.find(R"("my ""best"" store" ("select" PRIMARY KEY, "from", "group by");)"),
              std::string::npos) << schema;
    EXPECT_NE(schema.find(R"(CREATE INDEX "order by" ON "my ""best"" store" ("from");)"), std::string::npos) << schema;
    EXPECT_EQ(sqliteTool(databasePath("game"), "PRAGMA journal_mode"), "wal\n");
}

TEST_F(IndexedDbTest, CursorsListTheRowsInKeyOrder) {
    run("upgrade = function (d) { d.db_createObjectStore('s'); d.db_createObjectStore('empty'); }; openDb('game', 1);");
    EXPECT_EQ(run("db.store_add('s', null, {id: 'b', v: 1});"
                  "db.store_add('s', null, {id: 'a'});"
                  "db.store_add('s', null, {id: 10});"
                  "db.store_add('s', null, {id: 9, v: 'nine'});"
                  "db.store_openCursor('empty', cb('none'));"
                  "db.store_openKeyCursor('s', cb('keys'), 'id');"
                  "db.store_openCursor('s', cb('rows'));"
                  "db.store_openKeyCursor('s', cb('v'), 'v');"
                  "db.store_openCursor('missing', cb('missing'));"),
              R"(none:[] keys:[{"id":9.0},{"id":10.0},{"id":"a"},{"id":"b"}] )"
              R"(rows:[{"id":9.0,"v":"nine"},{"id":10.0},{"id":"a"},{"id":"b","v":1.0}] )"
              R"(v:[{"v":"nine"},{},{},{"v":1.0}] missing:error)");
}

TEST_F(IndexedDbTest, SchemaFunctionsAnswerAtOnce) {
    run("upgrade = function (d) { d.db_createObjectStore('s', {keyPath: 'k', autoIncrement: true});"
        " d.db_createObjectStore('arr', {keyPath: ['a', 'b']}); d.store_createIndex('s', 'idx', 'v', false); };"
        "openDb('game', 1);");
    EXPECT_EQ(evalString("[db.trans_objectStore('s', 'readonly'), db.trans_objectStore('idx'),"
                         " db.trans_objectStore('nope'), db.store_getKeyPath('s'), db.store_getKeyPath('arr'),"
                         " db.store_getKeyPath('nope')].join()"),
              "true,false,false,k,id,id");
    eval("db.db_deleteObjectStore('s')");
    EXPECT_EQ(evalString("String(db.trans_objectStore('s'))"), "false");
}

// ---- Reports ------------------------------------------------------------------------------------

TEST_F(IndexedDbTest, ReportsComeInCallOrderInTheNextDrain) {
    run("upgrade = function (d) { d.db_createObjectStore('s'); }; openDb('game', 1);");
    eval("db.store_add('s', cb('add'), {id: 1});"
         "db.store_count('s', cb('count'));"
         "db.store_clear('s', cb('clear'));"
         "db.store_delete('s', cb('delete'), 1);"
         "db.store_count('s', cb('after'));");
    EXPECT_EQ(takeLog(), "");
    drain();
    EXPECT_EQ(takeLog(), "add: count:1 clear: delete: after:0");
    EXPECT_EQ(run("db.store_add('s', cb('again'), {id: 1})"), "again:") << "the store stays usable";
}

// Posts a callable to the completion list that logs the tag: another system's result.
JSValueRef postLogTask(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t argc, const JSValueRef argv[], JSValueRef*) {
    std::string tag = jsValueToUtf8(ctx, argv[0]);
    JSGlobalContextRef global = JSContextGetGlobalContext(ctx);
    TaskPool::postToMainThread([global, tag] {
        JsString code("log.push('" + tag + "')");
        JSEvaluateScript(global, code.get(), nullptr, nullptr, 1, nullptr);
    });
    return JSValueMakeUndefined(ctx);
}

// A burst of reports reaches script in one call; what the handlers see stays as if each report
// were a callable of its own: its place among other systems' results (an in-line record is stored,
// and its report made, when the script call ends or another database function runs: here the
// count), reports made by a handler after those already waiting, the reports after a handler that
// throws, handlers that are missing or no functions, and handlers read when their report comes,
// not when it was made.
TEST_F(IndexedDbTest, ABurstOfReportsKeepsTheOrderAndIsolationOfSingleOnes) {
    setGlobal("postLogTask", JSObjectMakeFunctionWithCallback(ctx, nullptr, &postLogTask));
    run("upgrade = function (d) { d.db_createObjectStore('s'); }; openDb('game', 1);");
    eval("var late = cb('late');"
         "db.store_add('s', cb('a'), {id: 1});"
         "db.store_count('s', cb('before'));"
         "postLogTask('other');"
         "db.store_add('s', {onSuccess: function () {"
         "  log.push('b:'); db.store_add('s', cb('nested'), {id: 9}); throw new Error('b threw'); }}, {id: 2});"
         "db.store_add('s', {onSuccess: 'not a function'}, {id: 3});"
         "db.store_add('s', {}, {id: 4});"
         "db.store_add('s', late, {id: 5});"
         "late.onSuccess = function () { log.push('late replaced'); };"
         "db.store_add('s', cb('dup'), {id: 1});"
         "db.store_get('s', cb('get'), 'id', 2);"
         "db.store_count('s', cb('count'));");
    // A drain stops after a frame's time; the nested report may wait for the next one.
    while (TaskPool::mainThreadTaskCount() > 0)
        drain();
    EXPECT_EQ(takeLog(), "a: before:1 other b: late replaced dup:error get:{\"id\":2.0} count:5 nested:");
    ASSERT_EQ(host.texts.size(), 1u);
    EXPECT_EQ(host.texts[0], "Error: b threw");
}

// Runs the completion list from inside a script call, as a test's advance does.
JSValueRef drainNow(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t, const JSValueRef[], JSValueRef*) {
    TaskPool::runMainThreadTasks();
    return JSValueMakeUndefined(ctx);
}

// In-line records wait in script and reach the storage together, at the end of the script call or
// before any other database or factory function: every function sees the records queued before
// it, with their reports in call order, and a duplicate fails its own request only.
TEST_F(IndexedDbTest, QueuedRecordsReachTheStorageBeforeAnythingThatCouldSeeThem) {
    run("upgrade = function (d) { d.db_createObjectStore('s'); d.db_createObjectStore('t'); }; openDb('game', 1);");
    EXPECT_EQ(run("db.store_add('s', cb('a'), {id: 1}); db.store_add('s', cb('dup'), {id: 1});"
                  "db.store_put('t', cb('t'), 'id', {id: 1, v: 'x'}); db.store_add('s', cb('b'), 42);"
                  "db.store_add('s', cb('outOfLine'), 'value', 1);"
                  "db.store_count('s', cb('count')); db.store_get('t', cb('get'), 'id', 1);"
                  "db.store_add('s', cb('c'), {id: 2}); db.store_delete('s', cb('del'), 2);"
                  "db.store_add('s', cb('d'), {id: 3}); db.store_openKeyCursor('s', cb('keys'), 'id');"
                  "db.store_add('s', cb('e'), {id: 4}); db.store_clear('s', cb('clear'));"
                  "db.store_add('t', cb('f'), {id: 2}); db.db_deleteObjectStore('t');"
                  "db.store_add('s', cb('g'), {id: 5}); log.push('exists:' + db.trans_objectStore('t'));"),
              R"(exists:false a: dup:error t: b:error outOfLine:error count:1 get:{"id":1.0,"v":"x"} c: del: d: )"
              R"(keys:[{"id":1.0},{"id":3.0}] e: clear: f: g:)");
    EXPECT_EQ(run("db.store_add('s', cb('h'), {id: 6, get v() { db.store_count('s', cb('during')); return 'w'; }});"
                  "db.store_count('s', cb('after'));"),
              "during:1 h: after:2") << "a record being read is not yet queued";
    // A script call that runs frames itself (a test's advance) still sees its records reported.
    setGlobal("drainNow", JSObjectMakeFunctionWithCallback(ctx, nullptr, &drainNow));
    EXPECT_EQ(run("db.store_add('s', cb('i'), {id: 9}); drainNow(); log.push('returned');"
                  "db.store_delete('s', null, 9);"),
              "i: returned");
    // Each script call ends with its records stored, in its turn: nothing is left for the stop.
    eval("db.store_add('s', null, {id: 7}); db.store_add('s', null, {id: 8});");
    closeAllIndexedDbs();
    EXPECT_EQ(readNumber("game", "SELECT count(*) FROM s"), 4);
}

// The queue carries its texts joined: each keeps its own characters, and a record of many fields,
// a long burst and a database closed or deleted after its adds still store what was queued.
TEST_F(IndexedDbTest, QueuedTextsAndLongBurstsArriveWhole) {
    run("upgrade = function (d) { d.db_createObjectStore('s'); }; openDb('game', 1);");
    EXPECT_EQ(run(R"(db.store_add('s', null, {id: 'é', a: '\uD800', b: '\uDC00', c: 'x\u0000y', d: '😀', e: ''});
                     db.store_get('s', cb('get'), 'id', 'é');)"),
              "get:{\"id\":\"é\",\"a\":\"\",\"b\":\"\",\"c\":\"x\\u0000y\",\"d\":\"😀\",\"e\":\"\"}")
        << "unpaired surrogates are dropped one by one, never joined across fields";
    eval("var wide = {id: 'wide'}; for (var i = 0; i < 500; i++) wide['f' + i] = i;"
         "var ok = 0; for (var i = 0; i < 3000; i++)"
         "  db.store_add('s', {onSuccess: function () { ok++; }}, {id: i, name: 'player ' + i, flag: i % 2 === 0});"
         "db.store_add('s', cb('wide'), wide);");
    drain();
    EXPECT_EQ(evalString("String(ok)"), "3000");
    EXPECT_EQ(takeLog(), "wide:");
    EXPECT_EQ(readNumber("game", "SELECT count(*) FROM s"
                                 " WHERE name = 'player ' || CAST(id AS INTEGER) AND flag = (id % 2 = 0)"),
              3000);
    EXPECT_EQ(readNumber("game", "SELECT f499 FROM s WHERE id = 'wide'"), 499);
    // Texts past a million units go in more than one hand-over.
    EXPECT_EQ(run("var long = 'é'.repeat(700000);"
                  "for (var i = 0; i < 3; i++) db.store_add('s', cb('long' + i), {id: 'long' + i, text: long + i});"),
              "long0: long1: long2:");
    EXPECT_EQ(readNumber("game", "SELECT count(*) FROM s WHERE id LIKE 'long%' AND length(text) = 700001"
                                 " AND substr(text, 700001) = substr(id, 5)"),
              3);
    EXPECT_EQ(run("db.store_add('s', cb('beforeClose'), {id: 'c'}); db.db_close();"), "beforeClose:");
    run("openDb('game', 1);");
    EXPECT_EQ(run("db.store_add('s', cb('beforeDelete'), {id: 'd'}); indexedDB.deleteDatabase('game');"),
              "beforeDelete:");
}

// Reads that answer with text, more of them in one turn than one call to script carries: each
// text stays with its own report, whichever part of the burst it falls in.
TEST_F(IndexedDbTest, ABurstOfReadsLongerThanOnePartKeepsEachText) {
    run("upgrade = function (d) { d.db_createObjectStore('s'); }; openDb('game', 1);");
    run("for (var i = 0; i < 1000; i++) db.store_add('s', null, {id: i, v: 'v' + i});");
    eval("var wrong = [], answered = 0;"
         "for (var i = 0; i < 1000; i++) (function (k) {"
         "  db.store_get('s', {onSuccess: function (t) { answered++;"
         "    if (!t || JSON.parse(t).v !== 'v' + k) wrong.push(k); }}, 'id', k); })(i);");
    while (TaskPool::mainThreadTaskCount() > 0)
        drain();
    EXPECT_EQ(evalString("String(answered)"), "1000");
    EXPECT_EQ(evalString("wrong.slice(0, 5).join(',')"), "");
}

TEST_F(IndexedDbTest, CallsWithoutCallbacks) {
    eval("indexedDB.open('quiet', 1);");
    drain();
    EXPECT_FALSE(std::filesystem::exists(databasePath("quiet"))) << "an open without callbacks opens nothing";
    run("upgrade = function (d) { d.db_createObjectStore('s'); }; openDb('game', 1);");
    size_t before = TaskPool::mainThreadTaskCount();
    eval("db.store_count('s')");
    EXPECT_EQ(TaskPool::mainThreadTaskCount(), before) << "a count without callbacks does nothing at all";
    EXPECT_EQ(run("db.store_add('s', undefined, {id: 5}); db.store_count('s', cb('count'), 5)"), "count:1");
}

TEST_F(IndexedDbTest, ADatabaseObjectWithoutItsDatabaseDoesNothing) {
    EXPECT_EQ(evalString("(function () { try { new indexedDB(); return 'made'; } catch (e) { return String(e); } })()"),
              "TypeError: function is not a constructor");
    run("upgrade = function (d) { d.db_createObjectStore('s'); }; openDb('game', 1);");
    EXPECT_EQ(evalString("String(db.store_getKeyPath.call({}, 's'))"), "undefined");
    EXPECT_EQ(run("db.db_close(); db.store_add('s', cb('closed'), {id: 1}); db.store_count('s', cb('count'));"),
              "closed:error count:error");
    EXPECT_EQ(evalString("[db.trans_objectStore('s'), db.store_getKeyPath('s')].join()"), "false,id");
}

// ---- Turns --------------------------------------------------------------------------------------

// Reads a count from the database file through a connection of its own, from inside a handler.
JSValueRef countOnDisk(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t argc, const JSValueRef argv[], JSValueRef*) {
    std::string path = IndexedDbDatabase::filePathFor(jsValueToUtf8(ctx, argv[0]));
    return jsValueMakeNumber(ctx, double(readNumberFrom(path, jsValueToUtf8(ctx, argv[1]))));
}

TEST_F(IndexedDbTest, AScriptTurnIsOneTransactionCommittedBeforeItsReports) {
    setGlobal("countOnDisk", JSObjectMakeFunctionWithCallback(ctx, nullptr, &countOnDisk));
    run("upgrade = function (d) { d.db_createObjectStore('s'); d.store_add('s', null, {id: 0}); }; openDb('game', 1);");
    EXPECT_EQ(readNumber("game", "SELECT count(*) FROM s"), 1) << "the upgrade was committed before success";

    eval("for (var i = 1; i <= 3; i++) db.store_add('s', {onSuccess: function () {"
         "  log.push('seen ' + countOnDisk('game', 'SELECT count(*) FROM s')); }}, {id: i});");
    EXPECT_EQ(readNumber("game", "SELECT count(*) FROM s"), 1) << "nothing committed within the turn";
    drain();
    EXPECT_EQ(takeLog(), "seen 4 seen 4 seen 4");
}

TEST_F(IndexedDbTest, AnotherConnectionsStatementCommitsTheOpenTurnFirst) {
    run("upgrade = function (d) { d.db_createObjectStore('s'); }; openDb('a', 1); openDb('b', 1);");
    eval("var a = null; indexedDB.open('a', 1, {onSuccess: function (d) { a = d; }});");
    drain();
    eval("a.store_add('s', null, {id: 1});");
    EXPECT_EQ(readNumber("a", "SELECT count(*) FROM s"), 0);
    eval("db.store_add('s', null, {id: 1});");  // db is b
    EXPECT_EQ(readNumber("a", "SELECT count(*) FROM s"), 1);
    closeAllIndexedDbs();  // the context's stop commits too, before the completion list is dropped
    EXPECT_EQ(readNumber("b", "SELECT count(*) FROM s"), 1);
}

TEST_F(IndexedDbTest, AFullDiskNeverReportsAWriteThatIsNotOnDisk) {
    run("upgrade = function (d) { d.db_createObjectStore('s'); }; openDb('game', 1);");
    IndexedDbDatabase* database = nativeOf<IndexedDbDatabase>(const_cast<JSObjectRef>(eval("db")));
    ASSERT_NE(database, nullptr);
    // Room for a few pages: the file fills up within the turn.
    int64_t pages = readNumber("game", "PRAGMA page_count");
    ASSERT_TRUE(database->connection()->database()->exec("PRAGMA max_page_count = " + std::to_string(pages + 3)));
    eval("var ok = [], failed = [];"
         "for (var i = 0; i < 60; i++) (function (i) {"
         "  db.store_add('s', {onSuccess: function () { ok.push(i); }, onError: function () { failed.push(i); }},"
         "               {id: i, text: new Array(400).join('x')});"
         "})(i);");
    drain();
    int64_t okCount = int64_t(jsValueToNumber(ctx, eval("ok.length")));
    int64_t failedCount = int64_t(jsValueToNumber(ctx, eval("failed.length")));
    EXPECT_GT(okCount, 0);
    EXPECT_GT(failedCount, 0);
    EXPECT_EQ(okCount + failedCount, 60);
    EXPECT_EQ(readNumber("game", "SELECT count(*) FROM s"), okCount) << "every success on disk, nothing else";
    EXPECT_EQ(readNumber("game", "SELECT count(*) FROM s WHERE length(text) <> 399"), 0) << "no partial row";
}

TEST_F(IndexedDbTest, DeletingADatabaseClosesItsConnectionsAndRemovesItsFiles) {
    run("upgrade = function (d) { d.db_createObjectStore('s'); }; openDb('gone', 1);");
    eval("db.store_add('s', null, {id: 1});");
    std::string path = databasePath("gone");
    EXPECT_TRUE(std::filesystem::exists(path + "-wal"));
    EXPECT_EQ(run("indexedDB.deleteDatabase('gone'); db.store_add('s', cb('late'), {id: 2});"), "late:error");
    for (const char* suffix : {"", "-wal", "-shm"})
        EXPECT_FALSE(std::filesystem::exists(path + suffix)) << suffix;
    EXPECT_EQ(run("upgrade = null; openDb('gone', 1)"), "upgrade open:db") << "a new database";
}

}  // namespace
}  // namespace velmo::test
