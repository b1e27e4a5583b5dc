/*
 * Drives LanguageServer only through handle and handle_body, as an editor would, and checks the
 * responses and diagnostics it sends back; row_hover, FrameReader and serve_frames are also tested
 * directly. The ServerTest fixture backs the server's ReadFile with an in-memory disk map and
 * starts each test by sending initialize and then initialized. It keeps the replies to the last
 * message only, so published() sees just the diagnostics that message caused. Tests open, change
 * and close texts with notifications, then ask for hover, completion, code actions, formatting or
 * outline with requests. VersionedEditsTest changes the client capabilities sent at startup, and
 * CarriedTest opens the carried route and train texts before each test.
 */
#include "scenc/lsp/language_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <sstream>

#include "compiler/identity.h"
#include "compiler/test_models.h"
#include "scenc/lsp/lsp.h"
#include "scenc/lsp/lsp_features.h"
#include "sources/route_text.h"
#include "sources/train_text.h"

namespace scenario::scenc::lsp {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// True when built with AddressSanitizer, found through GCC's __SANITIZE_ADDRESS__ or Clang's
// __has_feature; only the timing test reads it, to allow ten times its limit.
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

using nlohmann::json;

// The fake disk is keyed by the path part of these URIs, so the route a train at train_uri finds
// on disk is stored under "/scen/Val_linea.txt".
const std::string folder = "file:///scen/";
const std::string route_uri = folder + "Val_linea.txt";
const std::string train_uri = folder + "Val_12-.txt";

// A route with one speed board in cell 40, and a train whose signal wants the same cell.
const std::string small_route =
    "[generale]\r\nlunghezza percorso, 20000\r\n[cartelli]\r\n"
    "indicatori_vmax, 1950, 140, 150, 160, 0, 140, 150, 160, 0\r\n[fine]\r\n";
// Its signal stands at 3000, away from the route's board at 1950, so against small_route it raises
// no clash.
const std::string clean_train =
    "[generale]\r\nnumero vetture, 5\r\n[segnali]\r\n"
    "segnale, 3000, 2, 4, 0, 0, 0, 2, 1, 0, 0, 0\r\n[fine]\r\n";
// This differs from clean_train only in the signal's position, 1950, the board's position, which
// the tests below expect to give diagnostic code 16.
const std::string clashing_train =
    "[generale]\r\nnumero vetture, 5\r\n[segnali]\r\n"
    "segnale, 1950, 2, 4, 0, 0, 0, 2, 1, 0, 0, 0\r\n[fine]\r\n";

// Each TEST_F gets a fresh fixture, so every test starts with an empty disk and a server that has
// just been initialized.
class ServerTest : public ::testing::Test {
  protected:
    // Paths missing from the map read as std::nullopt, which the server takes as a route that
    // cannot be read.
    std::map<std::string, std::string> disk;
    LanguageServer server{[this](const std::string& path) -> std::optional<std::string> {
                              const auto found = disk.find(path);
                              if (found == disk.end()) return std::nullopt;
                              return found->second;
                          },
                          "test"};
    // Overwritten by every send, so the helpers below only ever look at the output of the last
    // message.
    std::vector<json> replies;
    // SetUp reads this, so a subclass must set it in its constructor, which runs before SetUp
    // sends initialize.
    json capabilities = json::object();  // the client's, sent with initialize

    // Without initialize, requests are refused with server_not_initialized, as the lifecycle test
    // shows, so each test needs this handshake first.
    void SetUp() override {
        send({{"jsonrpc", "2.0"},
              {"id", 0},
              {"method", "initialize"},
              {"params", {{"capabilities", capabilities}}}});
        send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}});
    }
    // Replaces replies with this message's output and returns them, so callers can read that
    // output straight away.
    std::vector<json>& send(const json& message) { return replies = server.handle(message); }
    void notify(const std::string& method, const json& params) {
        send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
    }
    // Every request uses id 7, and at(0) throws if the server sent nothing back, so a request that
    // gets no answer fails the test.
    json ask(const std::string& method, const json& params) {
        send({{"jsonrpc", "2.0"}, {"id", 7}, {"method", method}, {"params", params}});
        return replies.at(0);
    }
    // Opens at version 1; change() below always sends version 2, which the versioned-edit test
    // expects to see in its edit.
    void open(const std::string& uri, const std::string& text) {
        notify("textDocument/didOpen",
               {{"textDocument",
                 {{"uri", uri}, {"languageId", "x"}, {"version", 1}, {"text", text}}}});
    }
    // The only content change has no range, so the whole text is replaced, not edited in place.
    void change(const std::string& uri, const std::string& text) {
        notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                          {"contentChanges", {{{"text", text}}}}});
    }
    // The diagnostics published for the URI by the last message; null when none were.
    json published(const std::string& uri) const {
        // When one message publishes the same URI more than once, the loop keeps overwriting
        // found, so the last publication wins.
        json found;
        for (const json& reply : replies) {
            if (reply.value("method", "") == "textDocument/publishDiagnostics" &&
                reply["params"]["uri"] == uri) {
                found = reply["params"]["diagnostics"];
            }
        }
        return found;
    }
    // Builds a one-line LSP Range; for example at(3, 9, 13) spans the four digits of "1950" on the
    // row "segnale, 1950", whose first digit is at character 9.
    static json at(int line, int start, int end) {
        return {{"start", {{"line", line}, {"character", start}}},
                {"end", {{"line", line}, {"character", end}}}};
    }
};

// Each bad body sent through handle_body must get exactly one error response with the expected
// JSON-RPC or LSP code. The train is opened first so that position checks have a text with known
// lines.
TEST_F(ServerTest, AnswersBadMessagesWithTheirErrorCodes) {
    open(train_uri, clean_train);
    struct Case {
        std::string body;
        int code;
    };
    // rename is not handled, so it gets method_not_found. An array body, a missing method, an
    // array id and jsonrpc "1.0" are invalid requests. A second initialize is also invalid,
    // because SetUp has already sent one.
    const Case cases[] = {
        {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"textDocument/rename\",\"params\":{}}",
         error_code::method_not_found},
        {"{not json", error_code::parse_error},
        {"[1,2]", error_code::invalid_request},
        {"{\"jsonrpc\":\"2.0\",\"id\":1}", error_code::invalid_request},
        {"{\"jsonrpc\":\"2.0\",\"id\":[1],\"method\":\"shutdown\"}", error_code::invalid_request},
        {"{\"jsonrpc\":\"1.0\",\"id\":1,\"method\":\"shutdown\"}", error_code::invalid_request},
        {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"textDocument/hover\",\"params\":{}}",
         error_code::invalid_params},
        {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"initialize\",\"params\":{}}",
         error_code::invalid_request},
        {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"textDocument/completion\",\"params\":"
         "{\"textDocument\":{\"uri\":\"file:///scen/Val_12-.txt\"},"
         "\"position\":{\"line\":1e30,\"character\":0}}}",
         error_code::invalid_params},
        {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"textDocument/codeAction\",\"params\":"
         "{\"textDocument\":{\"uri\":\"file:///scen/Val_12-.txt\"},\"range\":{\"start\":"
         "{\"line\":1e30,\"character\":0},\"end\":{\"line\":0,\"character\":0}}}}",
         error_code::invalid_params},
    };
    for (const Case& c : cases) {
        const std::vector<json> out = server.handle_body(c.body);
        ASSERT_EQ(out.size(), 1u) << c.body;
        EXPECT_EQ(out[0]["error"]["code"], c.code) << c.body;
    }
    // Nesting up to the limit is read; one level more is refused unread, however deep.
    const auto nested = [](int depth) {
        return "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"textDocument/hover\",\"params\":" +
               std::string(static_cast<std::size_t>(depth), '[') +
               std::string(static_cast<std::size_t>(depth), ']') + "}";
    };
    for (const auto& [depth, code] : {std::pair{deepest_nesting - 1, error_code::invalid_params},
                                      std::pair{deepest_nesting, error_code::parse_error},
                                      std::pair{100000, error_code::parse_error}}) {
        const std::vector<json> out = server.handle_body(nested(depth));
        ASSERT_EQ(out.size(), 1u) << depth;
        EXPECT_EQ(out[0]["error"]["code"], code) << depth;
    }
    // Positions that are none, or outside the text, told in the protocol's words.
    const std::pair<const char*, const char*> positions[] = {
        {R"({"line":-1,"character":-1})",
         "Position.line must be a uinteger (0 to 2147483647), not -1"},
        {R"({"line":9007199254740992,"character":0})",
         "Position.line must be a uinteger (0 to 2147483647), not 9007199254740992"},
        {R"({"line":18446744073709551615,"character":0})",
         "Position.line must be a uinteger (0 to 2147483647), not 18446744073709551615"},
        {R"({"line":0,"character":2147483648})",
         "Position.character must be a uinteger (0 to 2147483647), not 2147483648"},
        {R"({"line":2147483647,"character":0})",
         "line 2147483647 lies past the end of the document (lines 0 to 5)"},
        {"null", "position must be a Position {line, character}, not null"},
        {R"({"character":0})",
         "position must be a Position {line, character}, not an object "
         "without line"},
    };
    for (const auto& [position, message] : positions) {
        // Completion and hover must check a position in the same way and give the same message,
        // word for word.
        for (const char* method : {"textDocument/completion", "textDocument/hover"}) {
            const std::vector<json> out = server.handle_body(
                std::string(R"({"jsonrpc":"2.0","id":1,"method":")") + method +
                R"(","params":{"textDocument":{"uri":"file:///scen/Val_12-.txt"},"position":)" +
                position + "}}");
            ASSERT_EQ(out.size(), 1u) << position;
            EXPECT_EQ(out[0]["error"]["code"], error_code::invalid_params) << position;
            EXPECT_EQ(out[0]["error"]["message"], message) << position;
        }
    }
    const std::vector<json> no_range =
        server.handle_body(R"({"jsonrpc":"2.0","id":1,"method":"textDocument/codeAction","params":)"
                           R"({"textDocument":{"uri":"file:///scen/Val_12-.txt"},"range":null}})");
    ASSERT_EQ(no_range.size(), 1u);
    EXPECT_EQ(no_range[0]["error"]["message"], "range must be a Range {start, end}, not null");
    // An unknown notification, a malformed one and a client's response get no answer.
    EXPECT_TRUE(
        server.handle_body(R"({"jsonrpc":"2.0","method":"$/unknown","params":{}})").empty());
    // didOpen without params is malformed, but as a notification it gets no error response.
    EXPECT_TRUE(server.handle_body(R"({"jsonrpc":"2.0","method":"textDocument/didOpen"})").empty());
    EXPECT_TRUE(server.handle_body(R"({"jsonrpc":"2.0","id":3,"result":null})").empty());
}

TEST_F(ServerTest, FormatsAnOpenTextAsFmtDoes) {
    open(train_uri, "[generale]\r\nnumero vetture,5\r\n[fine]\r\n");
    const json answer =
        ask("textDocument/formatting", {{"textDocument", {{"uri", train_uri}}},
                                        {"options", {{"tabSize", 4}, {"insertSpaces", true}}}});
    EXPECT_EQ(answer["result"],
              json::array({{{"range", at(1, 0, 16)}, {"newText", "numero vetture,    5"}}}));
    // A text that is not open has nothing to format.
    EXPECT_EQ(ask("textDocument/formatting", {{"textDocument", {{"uri", route_uri}}}})["result"],
              json::array());
}

// Two servers are built with a ReadFile that reads nothing. One sees shutdown before initialize
// and then exit, so it exits with status 1. The other runs initialize, shutdown and exit in order
// and exits with status 0.
TEST(LanguageServerLifecycle, ExitStatusTellsWhetherShutdownCameFirst) {
    const ReadFile nothing = [](const std::string&) { return std::nullopt; };
    // Neither takes parameters: params left out or null are both accepted.
    const json shutdown = {{"jsonrpc", "2.0"}, {"id", 2}, {"method", "shutdown"}};
    const json exit = {{"jsonrpc", "2.0"}, {"method", "exit"}, {"params", nullptr}};
    LanguageServer early(nothing, "test");
    // This shutdown comes before any initialize, so it is refused, and the exit that follows still
    // exits, with status 1.
    EXPECT_EQ(early.handle(shutdown).at(0)["error"]["code"], error_code::server_not_initialized);
    early.handle(exit);
    EXPECT_TRUE(early.exit_requested());
    EXPECT_EQ(early.exit_status(), 1);

    LanguageServer proper(nothing, "test");
    // Only initialize is sent here, with no initialized notification, and shutdown is still
    // accepted.
    proper.handle(
        {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", json::object()}});
    json shutdown_null = shutdown;
    shutdown_null["params"] = nullptr;
    const std::vector<json> answered = proper.handle(shutdown_null);
    EXPECT_FALSE(answered.at(0).contains("error")) << answered.at(0);
    EXPECT_TRUE(answered.at(0)["result"].is_null());
    // Once shut down, the server answers any other request with invalid_request.
    EXPECT_EQ(proper.handle({{"jsonrpc", "2.0"}, {"id", 3}, {"method", "textDocument/hover"}})
                  .at(0)["error"]["code"],
              error_code::invalid_request);
    proper.handle(exit);
    EXPECT_EQ(proper.exit_status(), 0);
}

// First the route is missing, then it is read from disk, then the editor's copy replaces it. Each
// step re-checks the train, and the same clash is shown in both texts.
TEST_F(ServerTest, TrainIsCheckedAgainstTheRouteOnDiskOrInTheEditor) {
    open(train_uri, clean_train);
    // With no route on disk and none open, the train gets a single notice of severity 3, which is
    // Information in LSP, rather than errors.
    EXPECT_EQ(published(train_uri)[0]["severity"], 3) << "no route yet: a notice";
    disk["/scen/Val_linea.txt"] = small_route;
    // The route is added to disk after the open, so this change has to look for the route again
    // and not reuse the first check's lack of one.
    change(train_uri, clashing_train);
    const json on_train = published(train_uri);
    ASSERT_EQ(on_train.size(), 1u) << on_train;
    EXPECT_EQ(on_train[0]["code"], 16);
    EXPECT_EQ(on_train[0]["range"], at(3, 9, 13));
    EXPECT_EQ(on_train[0]["relatedInformation"][0]["location"]["uri"], route_uri);
    EXPECT_EQ(on_train[0]["relatedInformation"][0]["location"]["range"]["start"]["line"], 3);

    // Opened, the route shows the error too, pointing back at the train's row.
    open(route_uri, small_route);
    const json on_route = published(route_uri);
    ASSERT_EQ(on_route.size(), 1u) << on_route;
    EXPECT_EQ(on_route[0]["code"], 16);
    EXPECT_EQ(on_route[0]["range"]["start"]["line"], 3);
    EXPECT_EQ(on_route[0]["relatedInformation"][0]["location"]["uri"], train_uri);

    // A change of the route re-checks the train: the board moves away, both texts clear.
    std::string moved = small_route;
    // Moving the board from 1950 to 5950 frees the signal's cell, so both texts are published with
    // empty lists.
    moved.replace(moved.find("1950"), 4, "5950");
    change(route_uri, moved);
    EXPECT_EQ(published(route_uri), json::array());
    EXPECT_EQ(published(train_uri), json::array());

    // A length of 0 that leaves rows beyond the track is one error at the length row, its
    // message counting what follows from it, as the command line's note does.
    const std::string board = ", 140, 150, 160, 0, 140, 150, 160, 0\r\n";
    // A length of 0 with boards at 8950 and 9950 leaves rows beyond the track, and the test
    // expects one error at the length row whose message has a separate line counting the errors
    // that follow from it.
    change(route_uri, "[generale]\r\nlunghezza percorso, 0\r\n[cartelli]\r\nindicatori_vmax, 8950" +
                          board + "indicatori_vmax, 9950" + board + "[fine]\r\n");
    const json at_length = published(route_uri);
    ASSERT_FALSE(at_length.empty());
    const std::string message = at_length[0]["message"];
    EXPECT_NE(message.find("from this and"), std::string::npos) << at_length;
    EXPECT_LT(message.find('\n'), message.find("from this and")) << "a line of its own";

    // A shorter route puts the train's signal past the route's end.
    std::string shorter = moved;
    // Going from 20000 to 1000 puts the signal at 3000, in clean_train's position, past the end;
    // the beyond-route diagnostic has a string code, while the others here have numbers.
    shorter.replace(shorter.find("20000"), 5, "1000");
    change(route_uri, shorter);
    const json beyond = published(train_uri);
    EXPECT_TRUE(std::any_of(beyond.begin(), beyond.end(), [](const json& d) {
        return d["code"] == "beyond-route";
    })) << beyond;

    // Closing clears the closed text's diagnostics.
    notify("textDocument/didClose", {{"textDocument", {{"uri", train_uri}}}});
    EXPECT_EQ(published(train_uri), json::array());
}

// Hovering over a diagnostic's range shows its explanation after what the row tells; outside
// every range the hover is the row's alone.
TEST_F(ServerTest, HoverOverADiagnosticExplainsIt) {
    disk["/scen/Val_linea.txt"] = small_route;
    open(train_uri, clashing_train);
    ASSERT_EQ(published(train_uri)[0]["range"], at(3, 9, 13));
    const auto hover = [&](int line, int character) {
        return ask("textDocument/hover",
                   {{"textDocument", {{"uri", train_uri}}},
                    {"position", {{"line", line}, {"character", character}}}})["result"];
    };
    const json on_error = hover(3, 10);
    const std::string text = on_error["contents"]["value"];
    EXPECT_NE(text.find("error 16: signal on a cell already taken"), std::string::npos) << text;
    EXPECT_NE(text.find("Right: segnale,"), std::string::npos) << text;
    EXPECT_LT(text.find("where the signal stands"), text.find("error 16"))
        << "the field's own hover stays first";
    const json elsewhere = hover(3, 15);
    EXPECT_EQ(elsewhere["contents"]["value"].get<std::string>().find("error 16"),
              std::string::npos);
}

// The quick fixes offered at a diagnostic: each fix's text as the title, the safe one
// preferred, and the edit as the editor applies it; none where the cause has no obvious fix.
TEST_F(ServerTest, OffersTheFixesOfADiagnosticAsQuickFixes) {
    disk["/scen/Val_linea.txt"] = small_route;
    struct Offer {
        std::string title;
        bool preferred;
        json range;
        std::string new_text;
    };
    struct Case {
        const char* what;
        std::string row;
        std::vector<Offer> offers;
        std::string said = {};  // a piece of the diagnostic's message, in the editor's UTF-8
    };
    const std::string stops = ", 2, 400, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 10, 0, 0, Alfa\r\n";
    // 3030 is offered only 3050, as the preferred fix. 3025 is 25 from both 3000 and 3050, so both
    // are offered and neither is preferred. A read fault, and a name with a character the code
    // page lacks, are offered nothing.
    const Case cases[] = {
        {"a misspelt keyword",
         "stazone, 1000" + stops,
         {{"write \"stazione\"", true, at(3, 0, 7), "stazione"}}},
        {"a position off the grid",
         "stazione, 3030" + stops,
         {{"write 3050", true, at(3, 10, 14), "3050"}}},
        {"a position between two multiples",
         "stazione, 3025" + stops,
         {{"write 3000", false, at(3, 10, 14), "3000"},
          {"write 3050", false, at(3, 10, 14), "3050"}}},
        {"no fix for a read fault", "velocita, 12x, 5\r\n", {}},
        // The editor shows a UTF-8 name read as Windows-1252: "\xC3\xA8" as "\xC3\x83\xC2\xA8".
        {"a name spelt in UTF-8",
         "stazione, 1000" + stops.substr(0, stops.size() - 6) + "Marin\xC3\x83\xC2\xA8\r\n",
         {{"write \"Marin\xC3\xA8\" in Windows-1252; a whole text converts with iconv -f UTF-8 "
           "-t WINDOWS-1252",
           true, at(3, 64, 71), "Marin\xC3\xA8"}},
         "the simulator shows \"Marin\xC3\x83\xC2\xA8\""},
        {"no fix over a character the code page lacks",
         "stazione, 1000" + stops.substr(0, stops.size() - 6) +
             "\xF0\x9F\x98\x80 Marin\xC3\x83\xC2\xA8\r\n",
         {}},
    };
    for (const Case& c : cases) {
        // Each case closes the text at the end of its loop, so this open always starts a new
        // document at version 1.
        open(train_uri, "[generale]\r\nnumero vetture, 5\r\n[stazioni]\r\n" + c.row + "[fine]\r\n");
        const json diagnostics = published(train_uri);
        ASSERT_EQ(diagnostics.size(), 1u) << c.what << diagnostics;
        EXPECT_NE(diagnostics[0]["message"].get<std::string>().find(c.said), std::string::npos)
            << c.what << diagnostics;
        const json start = diagnostics[0]["range"]["start"];
        // The range is a single point at the diagnostic's start, and the published diagnostics are
        // sent back in the context, as an editor does.
        const json actions =
            ask("textDocument/codeAction", {{"textDocument", {{"uri", train_uri}}},
                                            {"range", {{"start", start}, {"end", start}}},
                                            {"context", {{"diagnostics", diagnostics}}}})["result"];
        ASSERT_EQ(actions.size(), c.offers.size()) << c.what << actions;
        for (std::size_t i = 0; i < c.offers.size(); ++i) {
            const Offer& offer = c.offers[i];
            const json& action = actions[i];
            EXPECT_EQ(action["title"], offer.title) << c.what;
            EXPECT_EQ(action["kind"], "quickfix") << c.what;
            EXPECT_EQ(action["isPreferred"], offer.preferred) << c.what;
            // Each action names, as its only diagnostic, the one it fixes.
            EXPECT_EQ(action["diagnostics"], json::array({diagnostics[0]})) << c.what;
            // The fixture's client did not ask for versioned edits, so the edit comes as a plain
            // changes map keyed by URI.
            EXPECT_EQ(
                action["edit"],
                (json{{"changes",
                       {{train_uri, {{{"range", offer.range}, {"newText", offer.new_text}}}}}}}))
                << c.what;
        }
        notify("textDocument/didClose", {{"textDocument", {{"uri", train_uri}}}});
    }
}

// Every open train text is checked against the route; what the checks find in the route
// alike is shown there once, with its fix.
TEST_F(ServerTest, ARouteDiagnosticEveryTrainsCheckFindsIsShownOnce) {
    // Both trains are checked against the misspelt route, and each check finds the same route
    // diagnostics; the route must still show them once, two in all.
    std::string misspelt = small_route;
    misspelt.replace(misspelt.find("percorso"), 8, "percorsa");
    open(train_uri, clean_train);
    open(folder + "Val_13-.txt", clean_train);
    open(route_uri, misspelt);
    const json on_route = published(route_uri);
    ASSERT_EQ(on_route.size(), 2u) << "the misspelt keyword, and no length" << on_route;
    const json start = on_route[0]["range"]["start"];
    // There is no context here, so the server finds the diagnostic from the range alone, and only
    // the misspelt keyword has a fix.
    const json actions =
        ask("textDocument/codeAction", {{"textDocument", {{"uri", route_uri}}},
                                        {"range", {{"start", start}, {"end", start}}}})["result"];
    ASSERT_EQ(actions.size(), 1u) << actions;
    EXPECT_EQ(actions[0]["title"], "write \"lunghezza percorso\"");
}

// The missing route length row is inserted before the line after the header, ended as the
// editor's copy ends its lines.
TEST_F(ServerTest, AnAddedRowEndsAsTheEditorsLinesEnd) {
    // This text ends its lines with LF only and has no length row after [generale].
    open(route_uri,
         "[generale]\n[cartelli]\nindicatori_vmax, 1950, 140, 150, 160, 0, 140, 150, 160, 0\n"
         "[fine]\n");
    const json diagnostics = published(route_uri);
    ASSERT_EQ(diagnostics.size(), 1u) << diagnostics;
    const json actions = ask("textDocument/codeAction", {{"textDocument", {{"uri", route_uri}}},
                                                         {"range", diagnostics[0]["range"]},
                                                         {"context", json::object()}})["result"];
    ASSERT_EQ(actions.size(), 1u) << actions;
    EXPECT_EQ(actions[0]["isPreferred"], false);
    EXPECT_EQ(actions[0]["edit"]["changes"][route_uri],
              (json{{{"range", at(1, 0, 0)}, {"newText", "lunghezza percorso, 1950\n"}}}));
}

// Runs the fixture with a client that reports workspaceEdit.documentChanges, so fixes come back as
// versioned document edits.
class VersionedEditsTest : public ServerTest {
  protected:
    // Set in the constructor so that the capabilities are already in place when ServerTest::SetUp
    // sends initialize.
    VersionedEditsTest() {
        capabilities = {{"workspace", {{"workspaceEdit", {{"documentChanges", true}}}}}};
    }
};

// A fix of a train's row offered where the error shows in the route text edits the train text,
// at the version the editor holds; the context finds a diagnostic whatever columns the client
// sends back, and a request for other kinds of action gets none.
TEST_F(VersionedEditsTest, AFixInTheOtherTextEditsThatTextAtItsVersion) {
    // The route is opened first, so the clash raised by the train's change at version 2 is also
    // published on the route.
    open(route_uri, small_route);
    open(train_uri, clean_train);
    change(train_uri, clashing_train);  // version 2
    const json on_route = published(route_uri);
    ASSERT_EQ(on_route.size(), 1u) << on_route;
    json sent = on_route[0];
    // The range sent back is at(3, 1, 2), not the published one, yet the diagnostic is still
    // matched by the rest of its fields.
    sent["range"] = at(3, 1, 2);
    const auto ask_route = [&](const json& range, const json& context) {
        return ask("textDocument/codeAction", {{"textDocument", {{"uri", route_uri}}},
                                               {"range", range},
                                               {"context", context}})["result"];
    };
    const json actions = ask_route(at(0, 0, 0), {{"diagnostics", {sent}}});
    ASSERT_EQ(actions.size(), 2u) << actions;
    EXPECT_EQ(actions[0]["title"], "write 1900, free cell 39");
    EXPECT_EQ(actions[0]["diagnostics"][0], on_route[0]);
    // The fix is asked for on the route, but it edits the train text, tagged with the version the
    // editor holds, 2.
    EXPECT_EQ(actions[0]["edit"],
              (json{{"documentChanges",
                     {{{"textDocument", {{"uri", train_uri}, {"version", 2}}},
                       {"edits", {{{"range", at(3, 9, 13)}, {"newText", "1900"}}}}}}}}));
    EXPECT_EQ(ask_route(at(3, 17, 21), json::object()).size(), 2u) << "the range alone finds it";
    EXPECT_EQ(ask_route(at(0, 0, 0), json::object()), json::array());
    // A request limited to refactor actions excludes the quick fixes; one limited to quickfix gets
    // both.
    EXPECT_EQ(ask_route(at(3, 17, 21), {{"only", {"refactor"}}}), json::array());
    EXPECT_EQ(ask_route(at(3, 17, 21), {{"only", {"quickfix"}}}).size(), 2u);
}

// With no train open, a route is checked alone. The carried route gives an empty list, and a board
// at 99999 gives a single error of code 15, with severity 1 (Error) and source scenc.
TEST_F(ServerTest, RouteAloneIsCheckedWithoutTrainErrors) {
    const std::string carried_route = line_table_bytes(dati_linea(carried_identity()).lines);
    open(folder + "Brenzola_Tessalto_linea.txt", carried_route);
    EXPECT_EQ(published(folder + "Brenzola_Tessalto_linea.txt"), json::array());
    std::string bad = small_route;
    bad.replace(bad.find("1950"), 4, "99999");
    open(route_uri, bad);
    const json on_route = published(route_uri);
    ASSERT_EQ(on_route.size(), 1u) << on_route;
    EXPECT_EQ(on_route[0]["code"], 15);
    EXPECT_EQ(on_route[0]["severity"], 1);
    EXPECT_EQ(on_route[0]["source"], "scenc");
}

// Columns count what the editor counts: "à" and "€" are one byte each in the checked text and
// one UTF-16 unit each in the editor, a character past the first plane two units and one '?'.
TEST_F(ServerTest, ColumnsAreEditorColumnsAroundCharactersBeyondAscii) {
    disk["/scen/Val_linea.txt"] = small_route;
    struct Case {
        std::string keyword;
        int column;
    };
    const Case cases[] = {{"velocit\xC3\xA0\xE2\x82\xAC", 11}, {"velocit\xF0\x9F\x98\x80", 11}};
    for (const Case& c : cases) {
        open(train_uri, "[generale]\r\n" + c.keyword + ", 12x, 5\r\n[fine]\r\n");
        const json d = published(train_uri);
        ASSERT_EQ(d.size(), 1u) << d;
        EXPECT_EQ(d[0]["code"], 25);
        EXPECT_EQ(d[0]["range"]["start"], (json{{"line", 1}, {"character", c.column}}));
        notify("textDocument/didClose", {{"textDocument", {{"uri", train_uri}}}});
    }
    // A station's name comes back as it was typed.
    open(train_uri,
         "[generale]\r\nstazione, 1000, 2, 400, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, "
         "0, 0, Citt\xC3\xA0 \xE2\x82\xAC\r\n[fine]\r\n");
    const json symbols =
        ask("textDocument/documentSymbol", {{"textDocument", {{"uri", train_uri}}}});
    // The outline gives the name back in the editor's UTF-8 exactly as it was typed.
    EXPECT_EQ(symbols["result"][0]["children"][0]["name"], "Citt\xC3\xA0 \xE2\x82\xAC");
}

// Opens the carried route and train, from the compiler's test models, before each test, so the
// tests below run on full-size texts.
class CarriedTest : public ServerTest {
  protected:
    const std::string route = line_table_bytes(dati_linea(carried_identity()).lines);
    const std::string train = line_table_bytes(dati_treno(carried_identity()).lines);
    const std::string carried_route_uri = folder + "Brenzola_Tessalto_linea.txt";
    const std::string carried_train_uri = folder + "Brenzola_Tessalto_917-.txt";

    void SetUp() override {
        ServerTest::SetUp();
        open(carried_route_uri, route);
        open(carried_train_uri, train);
    }
    // The line number is the count of '\n' before the first occurrence of start in the text.
    int line_of(const std::string& text, const std::string& start) const {
        return static_cast<int>(std::count(text.begin(), text.begin() + text.find(start), '\n'));
    }
    // Hovers at character 2 of a row of the carried train, and returns an empty string when the
    // result is null.
    std::string hover(int line) {
        const json answer =
            ask("textDocument/hover", {{"textDocument", {{"uri", carried_train_uri}}},
                                       {"position", {{"line", line}, {"character", 2}}}});
        return answer["result"].is_null()
                   ? ""
                   : answer["result"]["contents"]["value"].get<std::string>();
    }
};

TEST_F(CarriedTest, HoverTellsTheRowInTheAuthorsUnitsAndWhatItsCellHolds) {
    // The hover tells the position in kilometre form and the cell, and reads the cell's packed
    // values back into the named fields.
    const std::string signal = hover(line_of(train, "segnale,    8650"));
    EXPECT_NE(signal.find("Signal at 8+650 (cell 174)"), std::string::npos) << signal;
    EXPECT_NE(signal.find("Cell 174 holds a signal"), std::string::npos) << signal;
    // Each value with its meaning, and the cell's packed values read back into the fields.
    for (const char* text :
         {"- sx 2: left-hand code of the signal", "- s1 4: first left-hand value",
          "- d1 1: first right-hand value", "(sx 2, s1 4, s2 0, s3 0, rapp 0, dx 2, d1 1"}) {
        EXPECT_NE(signal.find(text), std::string::npos) << text << "\n" << signal;
    }
    const std::string station = hover(line_of(train, "stazione"));
    EXPECT_NE(station.find("Stretch"), std::string::npos) << station;
    EXPECT_NE(station.find("stop cell"), std::string::npos) << station;
    EXPECT_EQ(hover(0), "") << "a header is no row";
}

// Each kind of feature written at P: the hover on its row names P as written and the cell
// the row marks, as dump, diff, the view and the plot do.
TEST(LspHover, EveryFeatureShowsAtThePositionItsRowWrote) {
    const std::string& route = scenario::testing::every_kind_route;
    const std::string& train = scenario::testing::every_kind_train;
    const Model model = scenario::testing::compile(route, train).model;
    const struct {
        TextRole role;
        int line;
        const char* shown;
    } cases[] = {
        {TextRole::route, 4, "Maximum-speed boards at 3+000 (cell 61)"},
        {TextRole::route, 5, "Route sign board at 4+000 (cell 81)"},
        {TextRole::train, 3, "Station **ALFA** at 1000 m (1+000)"},
        {TextRole::train, 4, "Slowdown to 60 km/h from 5+000 (cell 101)"},
        {TextRole::train, 5, "Code drop at 6+000 (cell 120)"},
        {TextRole::train, 7, "Signal at 8+700 (cell 175)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const EditorText text = EditorText::from_disk(c.role == TextRole::route ? route : train);
        const nlohmann::json hover = row_hover(text, c.role, c.line, 1, &model);
        ASSERT_FALSE(hover.is_null());
        const std::string value = hover["contents"]["value"];
        EXPECT_NE(value.find(c.shown), std::string::npos) << value;
    }
}

// Counts the outline children of each section symbol, keyed by section name, in the carried train.
TEST_F(CarriedTest, OutlineListsSectionsWithStationsSignalsAndSlowdowns) {
    const json symbols = ask("textDocument/documentSymbol",
                             {{"textDocument", {{"uri", carried_train_uri}}}})["result"];
    std::map<std::string, std::size_t> children;
    for (const json& section : symbols) children[section["name"]] = section["children"].size();
    EXPECT_EQ(children["[stazioni]"], 35u);
    EXPECT_EQ(children["[segnali]"], 124u);
    EXPECT_EQ(children["[rallentamenti]"], 4u);
}

TEST_F(CarriedTest, CompletesTheKeywordsOfTheTextsKindWithTheirFields) {
    auto items = [&](const std::string& uri, int character) {
        return ask("textDocument/completion",
                   {{"textDocument", {{"uri", uri}}},
                    {"position", {{"line", 1}, {"character", character}}}})["result"];
    };
    const json train_items = items(carried_train_uri, 0);
    EXPECT_EQ(train_items.size(), 10u);
    EXPECT_EQ(items(carried_route_uri, 0).size(), 13u);
    for (const json& item : train_items) {
        if (item["label"] == "stazione") {
            // The stazione snippet reaches tab stop 17 for the name field.
            EXPECT_NE(item["insertText"].get<std::string>().find("${17:name}"), std::string::npos);
        }
    }
    // Completion at character 20 is past the keyword field, so nothing is offered there.
    EXPECT_TRUE(items(carried_train_uri, 20).empty()) << "past the keyword field";
}

// The change of a carried text is answered within 50 ms; the sanitizers slow it about tenfold.
TEST_F(CarriedTest, AnswersAChangeOfTheCarriedTextsQuickly) {
    constexpr auto limit = std::chrono::milliseconds(sanitized ? 500 : 50);
    for (const auto& [uri, text] :
         {std::pair{carried_train_uri, train}, std::pair{carried_route_uri, route}}) {
        std::string changed = text;
        changed.insert(changed.find("[fine]"), "xx\r\n");
        const auto start = std::chrono::steady_clock::now();
        change(uri, changed);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, limit) << uri;
        EXPECT_FALSE(published(uri).is_null());
    }
}

// Each byte stream is fed both whole and one byte at a time. Every frame is collected as its body,
// or "!" when its header was refused. A good frame after a bad header must still be read.
TEST(FrameReader, ReadsBodiesInAnyPiecesAndRecoversFromBadHeaders) {
    const std::string good = framed("{\"a\":1}");
    struct Case {
        std::string name;
        std::string bytes;
        std::vector<std::string> expected;  // bodies, or "!" for a refused header
    };
    const Case cases[] = {
        {"two at once", good + good, {"{\"a\":1}", "{\"a\":1}"}},
        {"other fields", "Content-Type: x\r\ncontent-length: 2\r\n\r\n{}", {"{}"}},
        {"no length", "Content-Type: x\r\n\r\n{}" + good, {"!", "{\"a\":1}"}},
        {"length not a number", "Content-Length: 1x\r\n\r\n{}" + good, {"!", "{\"a\":1}"}},
        {"length too large",
         "Content-Length: 99999999999999999999\r\n\r\n" + good,
         {"!", "{\"a\":1}"}},
        {"line without colon", "garbage\r\n" + good, {"!", "{\"a\":1}"}},
        {"endless header", std::string(9000, 'x') + good, {"!", "{\"a\":1}"}},
        {"body still coming", "Content-Length: 10\r\n\r\n{}", {}},
    };
    for (const Case& c : cases) {
        for (std::size_t piece : {c.bytes.size(), std::size_t{1}}) {
            FrameReader reader;
            std::vector<std::string> got;
            for (std::size_t i = 0; i < c.bytes.size(); i += piece) {
                reader.feed(std::string_view(c.bytes).substr(i, piece));
                while (auto frame = reader.next()) got.push_back(frame->body ? *frame->body : "!");
            }
            // Byte by byte, the body after a refused header may be refused as one more.
            got.erase(std::unique(got.begin(), got.end(),
                                  [](const std::string& a, const std::string& b) {
                                      return a == "!" && b == "!";
                                  }),
                      got.end());
            EXPECT_EQ(got, c.expected) << c.name << " in pieces of " << piece;
        }
    }
}

// The frames arrive in one batch, and the cancel follows the request it names, so request 2 gets
// request_cancelled, -32800. initialize is still answered with id 1, and the frame without a body
// is written to the log with its reason.
TEST(ServeFrames, ARequestCancelledInTheSameReadIsAnsweredRequestCancelled) {
    LanguageServer server([](const std::string&) { return std::nullopt; }, "test");
    std::ostringstream log;
    std::vector<Frame> frames{
        {R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})", {}},
        {R"({"jsonrpc":"2.0","id":2,"method":"textDocument/documentSymbol","params":{}})", {}},
        {std::nullopt, "a header without Content-Length"},
        {R"({"jsonrpc":"2.0","method":"$/cancelRequest","params":{"id":2}})", {}}};
    const std::string out = serve_frames(server, frames, log);
    EXPECT_NE(out.find("\"code\":-32800"), std::string::npos) << out;
    EXPECT_NE(out.find("\"id\":1,"), std::string::npos) << out;
    EXPECT_NE(log.str().find("without Content-Length"), std::string::npos);
}

}  // namespace
}  // namespace scenario::scenc::lsp
