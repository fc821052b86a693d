// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "web_pages.h"

namespace sim::pages {

namespace {

// Builds the simulator's HTML pages and its service worker script as plain strings, keeping no
// data between calls. Each page function assembles a body and hands it to layout, which adds the
// head, the style, the navigation and an optional script. layout escapes the title and the
// reader's name but inserts body and script as they are, so the page functions must put texts
// through escape and script values through scriptString. A null reader stands for a visitor who is
// not signed in. withServiceWorker works afterwards on a finished page.
constexpr const char* kStyle = R"CSS(
:root { --accent: #673AB7; --accent-dark: #4527A0; --accent-soft: #EDE7F6; --text: #1F1B24; --muted: #6B6475; }
* { box-sizing: border-box; }
body { margin: 0; font-family: "DejaVu Sans", "Segoe UI", system-ui, sans-serif; background: #F7F5FB;
       color: var(--text); line-height: 1.5; }
header { background: var(--accent); color: #fff; padding: 0 24px; display: flex; align-items: center; gap: 20px;
         height: 56px; box-shadow: 0 2px 4px rgba(0,0,0,.2); }
header .brand { font-weight: bold; font-size: 18px; margin-right: auto; }
header a { color: #fff; text-decoration: none; opacity: .9; }
header a:hover { opacity: 1; text-decoration: underline; }
main { max-width: 980px; margin: 28px auto; padding: 0 20px; }
h1 { color: var(--accent-dark); font-size: 26px; margin: 0 0 16px; }
h2 { color: var(--accent-dark); font-size: 19px; margin: 28px 0 12px; }
.muted { color: var(--muted); }
.grid { display: grid; grid-template-columns: repeat(auto-fill, minmax(190px, 1fr)); gap: 18px; }
.card { background: #fff; border-radius: 10px; box-shadow: 0 1px 4px rgba(40,20,80,.12); padding: 14px;
        display: flex; flex-direction: column; gap: 8px; }
.card img { width: 100%; aspect-ratio: 2 / 3; object-fit: cover; border-radius: 6px; background: var(--accent-soft); }
.card .title { font-weight: bold; }
.card .author { color: var(--muted); font-size: 14px; }
.btn { display: inline-block; background: var(--accent); color: #fff; border: 0; border-radius: 6px;
       padding: 9px 18px; font-size: 15px; cursor: pointer; text-decoration: none; text-align: center; }
button { font-family: inherit; }
.btn:hover { background: var(--accent-dark); }
.btn:disabled, .btn.done { background: #B39DDB; cursor: default; }
.btn.outline { background: #fff; color: var(--accent); border: 1px solid var(--accent); }
.panel { background: #fff; border-radius: 10px; padding: 20px 24px; box-shadow: 0 1px 4px rgba(40,20,80,.12); }
.panel > h1:first-child, .panel > h2:first-child { margin-top: 0; }
form.account { display: flex; align-items: center; gap: 14px; margin: 0; }
.notice { background: var(--accent-soft); border-left: 4px solid var(--accent); padding: 10px 14px;
          border-radius: 4px; margin-bottom: 16px; }
.notice:empty { display: none; }
ul.plain { list-style: none; padding: 0; margin: 0; }
ul.plain li { padding: 10px 0; border-bottom: 1px solid #eee; }
code { background: var(--accent-soft); padding: 1px 6px; border-radius: 4px; }
article p { text-align: justify; }
table { border-collapse: collapse; width: 100%; }
td, th { text-align: left; padding: 8px; border-bottom: 1px solid #eee; }
)CSS";

// Pass title unescaped, as it is escaped here and would otherwise be escaped twice. body and
// script must be ready to insert.
std::string layout(const std::string& title, const Reader* reader, const std::string& body,
                   const std::string& script = {})
{
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"id\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<title>" +
        escape(title) + " - Perpustakaan Digital Sekolah</title><style>" + kStyle +
        "</style></head><body><header><span class=\"brand\">Perpustakaan Digital Sekolah</span>"
        "<a href=\"/webapp/public/\">Beranda</a><a href=\"/webapp/public/catalog\">Katalog</a>"
        "<a href=\"/webapp/public/bookshelf\">Rak Buku</a>";
    if (reader)
        html += "<a href=\"/webapp/public/logout\">Keluar (" + escape(reader->name) + ")</a>";
    else
        html += "<a href=\"/webapp/public/login\">Masuk</a>";
    html += "</header><main>" + body + "</main>";
    // The script comes after the main content, so the elements it looks up already exist when it
    // runs.
    if (!script.empty())
        html += "<script>" + script + "</script>";
    html += "</body></html>\n";
    return html;
}

// action is inserted as ready HTML, while the book's own fields are escaped. The content code is
// not percent-encoded, so it has to consist of characters that can stand in a URL path unchanged.
std::string bookCard(const Book& book, const std::string& action)
{
    return "<div class=\"card\"><img src=\"/covers/" + escape(book.contentCode) + ".jpg\" alt=\"Sampul " +
           escape(book.title) + "\"><span class=\"title\">" + escape(book.title) +
           "</span><span class=\"author\">" + escape(book.author) + "</span>" + action + "</div>";
}

std::string readLink(const Book& book)
{
    return "<a class=\"btn\" href=\"/webapp/public/reader/" + escape(book.contentCode) + "/0\">Baca</a>";
}

// A JSON string literal that is also safe inside a <script> element.
std::string scriptString(const std::string& s)
{
    // dump() adds the quotes and escapes quotes, backslashes and control characters. It throws on
    // text that is not valid UTF-8.
    std::string out = nlohmann::json(s).dump();
    std::string safe;
    for (char c : out) {
        if (c == '<')
            safe += "\\u003c";
        else
            safe += c;
    }
    return safe;
}

} // namespace

// Covers both kinds of quotes, so the result fits element text and quoted attributes alike. Text
// that is already escaped gets its ampersands escaped again, so each value must pass through
// exactly once.
std::string escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        // Bytes of multi-byte UTF-8 characters land here and pass unchanged, so names with accents
        // stay whole.
        default:
            out += c;
        }
    }
    return out;
}

std::string home(const Reader* reader, const std::vector<const Book*>& loans)
{
    std::string body;
    // The visitor's page returns early: it ignores loans and has no script, so it stores nothing
    // in the browser.
    if (!reader) {
        body = "<div class=\"panel\"><h1>Selamat datang</h1><p>Pinjam dan baca buku elektronik perpustakaan "
               "sekolah kapan saja. Silakan masuk dengan akun anggota Anda untuk mulai meminjam.</p>"
               "<p><a class=\"btn\" href=\"/webapp/public/login\">Masuk</a> "
               "<a class=\"btn outline\" href=\"/webapp/public/catalog\">Lihat katalog</a></p></div>";
        return layout("Beranda", nullptr, body);
    }
    body = "<h1>Halo, " + escape(reader->name) + "!</h1><h2>Buku yang sedang Anda pinjam</h2>";
    if (loans.empty()) {
        body += "<p class=\"muted\">Anda belum meminjam buku. <a href=\"/webapp/public/catalog\">Lihat "
                "katalog</a> "
                "untuk mulai meminjam.</p>";
    } else {
        body += "<div class=\"grid\">";
        // The pointers are dereferenced without a check, so the caller must leave out books it
        // could not find.
        for (const Book* b : loans)
            body += bookCard(*b, readLink(*b));
        body += "</div>";
    }
    // As web applications do, the page remembers its reader in every kind of site storage the browser has: a
    // client that signs the reader out must leave none of it behind.
    const std::string script =
        "(async () => { const who = " + scriptString("lv-reader-" + reader->code) +
        ";"
        "localStorage.setItem('lv_reader', who); sessionStorage.setItem('lv_reader', who);"
        "const open = indexedDB.open('lv', 1);"
        "open.onupgradeneeded = () => open.result.createObjectStore('reader');"
        "open.onsuccess = () => open.result.transaction('reader', "
        "'readwrite').objectStore('reader').put(who, "
        "'me');"
        "if (window.caches) { const c = await caches.open('lv'); await c.put('/webapp/public/whoami', new "
        "Response(who)); }"
        "if (navigator.serviceWorker) navigator.serviceWorker.register('/webapp/public/sw.js').catch(() => "
        "{});"
        "document.body.dataset.stored = '1'; })();";
    // data-stored is set once local, session and cache storage have been written. The IndexedDB
    // write and the worker's registration are not awaited and may finish later.
    return layout("Beranda", reader, body, script);
}

// Signing in takes no password: choosing a reader is enough. The page is laid out without a
// reader, even if one is signed in.
std::string login(const std::vector<Reader>& readers)
{
    std::string body =
        "<div class=\"panel\"><h1>Masuk</h1><p>Pilih akun anggota untuk masuk:</p><ul class=\"plain\">";
    // Each reader has a separate form, so a button sends only the hidden code that stands beside
    // it.
    for (const auto& r : readers) {
        body += "<li><form class=\"account\" method=\"post\" action=\"/webapp/public/login\">"
                "<input type=\"hidden\" name=\"reader\" value=\"" +
                escape(r.code) +
                "\">"
                "<button class=\"btn\" type=\"submit\">Masuk sebagai " +
                escape(r.name) +
                "</button> "
                "<span class=\"muted\">Kode anggota <code>" +
                escape(r.code) + "</code></span></form></li>";
    }
    body += "</ul></div>";
    return layout("Masuk", nullptr, body);
}

// Shows every book given, and lets reader and borrowed decide only which action stands on the
// card. borrowed holds content codes and is looked at only when there is a reader.
std::string catalogue(const Reader* reader, const std::vector<const Book*>& books,
                      const std::set<std::string>& borrowed)
{
    std::string body = "<h1>Katalog Buku</h1><div id=\"notice\" class=\"notice\"></div>";
    if (!reader)
        body +=
            "<p class=\"muted\">Silakan <a href=\"/webapp/public/login\">masuk</a> untuk meminjam buku.</p>";
    body += "<div class=\"grid\">";
    for (const Book* b : books) {
        std::string action;
        // The order matters: a visitor gets the sign-in link before borrowed is considered. Only
        // the last case carries data-code, the attribute by which the script finds its buttons, so
        // a book already lent gets no click handler.
        if (!reader)
            action = "<a class=\"btn outline\" href=\"/webapp/public/login\">Masuk untuk meminjam</a>";
        else if (borrowed.count(b->contentCode))
            action = "<button class=\"btn done\" disabled>Sudah dipinjam</button>";
        else
            action = "<button class=\"btn\" data-code=\"" + escape(b->contentCode) + "\">Pinjam</button>";
        body += bookCard(*b, action);
    }
    body += "</div>";
    // Without a reader there is no token to embed and no button to serve, so the page goes out
    // without the script.
    if (!reader)
        return layout("Katalog", nullptr, body);

    // The web application keeps the reader's token in the page and borrows through the JSON API; a successful
    // loan only updates the history (no page load), which is what the client watches for.
    const std::string script = "const TOKEN = " + scriptString(reader->token) + R"JS(;
document.querySelectorAll('button[data-code]').forEach(function (btn) {
  btn.addEventListener('click', async function () {
    const code = btn.dataset.code;
    const notice = document.getElementById('notice');
    btn.disabled = true;
    btn.textContent = 'Memproses...';
    try {
      const r = await fetch('/api25/public/api/borrow/' + encodeURIComponent(code),
                            { method: 'POST', headers: { 'Authorization': 'Bearer ' + TOKEN } });
      if (!r.ok) throw new Error('status ' + r.status);
      btn.textContent = 'Sudah dipinjam';
      btn.classList.add('done');
      notice.textContent = 'Buku berhasil dipinjam. Selamat membaca!';
      history.pushState({ borrowed: code }, '',
                        '/webapp/public/catalog?is_borrow=1&content=' + encodeURIComponent(code));
    } catch (e) {
      btn.disabled = false;
      btn.textContent = 'Pinjam';
      notice.textContent = 'Gagal meminjam buku (' + e.message + '). Silakan coba lagi.';
    }
  });
});
)JS";
    // The script disables a button during its request, so a double click sends one request, and
    // enables it again on failure for another try. The history changes only after the status
    // check, so a refused loan never puts is_borrow=1 in the address.
    return layout("Katalog", reader, body, script);
}

// Joins two independent lists: the codes said to be downloaded, shown to visitors too, and the
// reader's loans, shown only with a reader.
std::string bookshelf(const Reader* reader, const std::vector<std::string>& downloadedCodes,
                      const SampleLibrary& library, const std::vector<const Book*>& loans)
{
    std::string body = "<h1>Rak Buku</h1><div class=\"panel\"><h2>Buku yang sudah diunduh di aplikasi</h2>";
    // Exactly one of the ids downloaded-empty and downloaded is on the page, so its presence tells
    // whether the list was empty.
    if (downloadedCodes.empty()) {
        body += "<p class=\"muted\" id=\"downloaded-empty\">Belum ada buku yang diunduh di aplikasi.</p>";
    } else {
        body += "<ul class=\"plain\" id=\"downloaded\">";
        for (const auto& code : downloadedCodes) {
            // The codes need not belong to the library. An unknown one gives null and is still
            // listed, with a remark in place of the title.
            const Book* b = library.book(code);
            body += "<li data-code=\"" + escape(code) + "\"><code>" + escape(code) + "</code> " +
                    (b ? escape(b->title) : std::string("<span class=\"muted\">(tidak dikenal)</span>")) +
                    "</li>";
        }
        body += "</ul>";
    }
    body += "</div>";
    if (reader) {
        body += "<h2>Buku pinjaman Anda</h2>";
        if (loans.empty())
            body += "<p class=\"muted\">Anda belum meminjam buku.</p>";
        // With no loans the grid is still written, empty, below the remark.
        body += "<div class=\"grid\">";
        for (const Book* b : loans)
            body += bookCard(*b, readLink(*b));
        body += "</div>";
    }
    return layout("Rak Buku", reader, body);
}

// Puts the whole text of the book on one page. It does not look at loans, so the decision who may
// read the book falls to the caller.
std::string readerPage(const Reader* reader, const Book& book)
{
    std::string body = "<article class=\"panel\"><h1>" + escape(book.title) +
                       "</h1><p class=\"muted\">oleh " + escape(book.author) + " &middot; " +
                       escape(book.publisher) + ", " + std::to_string(book.year) + "</p>";
    // Paragraphs are plain text: markup inside them would be shown to the reader as characters.
    for (const auto& p : book.paragraphs)
        body += "<p>" + escape(p) + "</p>";
    body += "<p><a class=\"btn outline\" href=\"/webapp/public/\">Kembali ke beranda</a></p></article>";
    // The title goes in raw here, unlike in the heading above, because layout escapes it itself.
    return layout(book.title, reader, body);
}

// Only reports the sign-out and changes nothing; ending the session is up to the caller. The null
// reader makes the navigation offer signing in again.
std::string loggedOut()
{
    return layout(
        "Keluar", nullptr,
        "<div class=\"panel\"><h1>Anda telah keluar</h1><p>Terima kasih telah membaca. Sampai jumpa "
        "lagi!</p><p><a class=\"btn\" href=\"/webapp/public/\">Kembali ke beranda</a></p></div>");
}

std::string serviceWorker(bool answersNavigations)
{
    // A fetch listener that never calls respondWith leaves each request to the browser, so this
    // worker is installed but answers nothing.
    if (!answersNavigations)
        return "self.addEventListener('fetch', () => {});\n";
    // skipWaiting and claim: a page open when the switch is flipped comes under the new worker without a
    // reload. fetch(event.request) keeps the navigation's manual redirects, so each hop comes back here.
    return R"JS(self.addEventListener('install', e => self.skipWaiting());
self.addEventListener('activate', e => e.waitUntil(self.clients.claim()));
self.addEventListener('fetch', event => {
  if (event.request.mode === 'navigate') event.respondWith(fetch(event.request));
});
)JS";
}

// Adds a script that registers the worker and leaves two marks on the body: data-sw becomes 1 when
// a worker is active, and data-sw-controlled tells whether it controls this very page. The two can
// differ, because a page loaded before the worker was active stays uncontrolled until claimed.
std::string withServiceWorker(std::string html)
{
    // controllerchange follows the worker's claim, which may come after ready resolves.
    static const std::string script = R"JS(<script>
if (navigator.serviceWorker) {
  const sw = navigator.serviceWorker;
  const mark = () => { document.body.dataset.swControlled = sw.controller ? '1' : '0'; };
  mark();
  sw.addEventListener('controllerchange', mark);
  sw.register('/webapp/public/sw.js', { scope: '/webapp/public/' }).catch(() => {});
  sw.ready.then(() => { mark(); document.body.dataset.sw = '1'; });
}
</script>)JS";
    // Searches from the end, so an earlier occurrence, such as one inside a script, is not
    // mistaken for the real closing tag. Text without the tag gets the script appended.
    const auto end = html.rfind("</body>");
    html.insert(end == std::string::npos ? html.size() : end, script);
    return html;
}

// status is only printed in the text; the HTTP status of the answer has to be set by the caller.
// The title is escaped here for the heading and separately in layout for the page title.
std::string message(int status, const std::string& title, const std::string& text)
{
    return layout(title, nullptr,
                  "<div class=\"panel\"><h1>" + escape(title) + "</h1><p>" + escape(text) +
                      "</p><p class=\"muted\">Kode " + std::to_string(status) +
                      "</p><p><a class=\"btn\" href=\"/webapp/public/\">Kembali ke beranda</a></p></div>");
}

// loans runs parallel to library.readers(): entry i lists the content codes of reader i, so both
// must be in the same order.
std::string control(const SampleLibrary& library, const nlohmann::ordered_json& faults,
                    const std::vector<std::vector<std::string>>& loans)
{
    const bool outage = faults.value("outage", false);
    // data-on holds the state the button will ask for, not the present one: during an outage it is
    // 0, so a click ends it.
    std::string body =
        "<h1>Kendali Simulator</h1><div class=\"panel\"><h2>Gangguan layanan</h2><p>Status: <b>" +
        std::string(outage ? "semua halaman dan API menjawab 503" : "normal") +
        "</b></p><p><button class=\"btn\" id=\"outage\" data-on=\"" + (outage ? "0" : "1") + "\">" +
        (outage ? "Akhiri gangguan" : "Mulai gangguan") +
        "</button> <button class=\"btn outline\" id=\"reset\">Hapus semua gangguan</button></p>";
    // A missing outage key counts as false above, but a missing list of faults throws here.
    const auto& list = faults.at("faults");
    if (!list.empty()) {
        body += "<table><tr><th>Rute</th><th>Jenis</th><th>Sisa</th></tr>";
        for (const auto& f : list) {
            std::string kind = f.at("kind").get<std::string>();
            // Only a fault of kind status has this key, so the table shows "status 503" for it and
            // the bare kind for the others.
            if (f.contains("status"))
                kind += " " + std::to_string(f.at("status").get<int>());
            // A negative count marks a fault that stays until cleared, so a word is shown in place
            // of -1.
            const int count = f.at("count").get<int>();
            body += "<tr><td>" + escape(f.at("route").get<std::string>()) + "</td><td>" + escape(kind) +
                    "</td><td>" + (count < 0 ? std::string("tetap") : std::to_string(count)) + "</td></tr>";
        }
        body += "</table>";
    }
    body += "</div><div class=\"panel\" style=\"margin-top:18px\"><h2>Pembaca contoh</h2><table>"
            "<tr><th>Kode</th><th>Nama</th><th>Pinjaman saat ini</th></tr>";
    for (std::size_t i = 0; i < library.readers().size(); ++i) {
        const Reader& r = library.readers()[i];
        // A loans list shorter than the readers counts as no books for the rest, instead of
        // reading past its end.
        const auto& codes = i < loans.size() ? loans[i] : std::vector<std::string>{};
        std::string list;
        for (const auto& c : codes)
            list += (list.empty() ? "" : ", ") + c;
        // Keeps the table narrow: six codes are written out, seven become "7 buku".
        if (codes.size() > 6)
            list = std::to_string(codes.size()) + " buku";
        body += "<tr><td><code>" + escape(r.code) + "</code></td><td>" + escape(r.name) + "</td><td>" +
                escape(list.empty() ? "-" : list) + "</td></tr>";
    }
    body += "</table></div>";
    // Both handlers wait for the request before they reload, so the page is drawn again from the
    // state after the change.
    const std::string script = R"JS(
document.getElementById('outage').addEventListener('click', async function () {
  await fetch('/__sim/outage?on=' + this.dataset.on); location.reload();
});
document.getElementById('reset').addEventListener('click', async function () {
  await fetch('/__sim/reset'); location.reload();
});
)JS";
    return layout("Kendali Simulator", nullptr, body, script);
}

} // namespace sim::pages
