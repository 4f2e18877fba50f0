// Loads a report in headless chromium and checks what a reader would see: the page loads
// without an error and fetches nothing, each chart has one line per command inside its
// frame, every line can be seen somewhere (none lies hidden under another), the lines span
// the plot wherever two or more bauds were measured, no label overlaps another, and the
// dark scheme turns the page dark. It keeps screenshots (light and dark) and a printed PDF
// in the output folder.
//
//   report_browser_check REPORT.html OUTDIR [--lines N[,N]]
//
// --lines gives the number of commands each chart must show, in page order; without it
// each chart is held against the utilisation table of its own pass.
//
// The geometry is read in the page itself: a copy of the report gets a checking script
// that writes its findings into the page, and `chromium --dump-dom` hands them back.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Used only in the message that tells how to install the browser; the executable names that are
// searched for stand in findBrowser.
constexpr const char* kPackage = "chromium";

// Catches what goes wrong while the page loads; it stands first in <head>.
constexpr const char* kProbe = R"(<script>
window.__reportErrors = [];
window.addEventListener('error', function (e) {
  var where = e.target && e.target !== window ? (e.target.tagName || '') + ' ' + (e.target.src ||
      e.target.href || '') : '';
  window.__reportErrors.push((e.message || 'resource failed') + ' ' + where);
}, true);
document.addEventListener('securitypolicyviolation', function (e) {
  window.__reportErrors.push('policy violation: ' + e.violatedDirective + ' ' + e.blockedURI);
});
</script>
)";

// Measures the laid-out page once it and its fonts are ready and writes one line per
// finding into <pre id="report-check">: "PASS ...", "FAIL ...", "INFO key value".
constexpr const char* kCheck = R"(<script>
(function () {
  var lines = [];
  function pass(t) { lines.push('PASS ' + t); }
  function fail(t) { lines.push('FAIL ' + t); }
  function info(k, v) { lines.push('INFO ' + k + ' ' + v); }
  var tol = 0.5;
  function inside(r, f) {
    return r.left >= f.left - tol && r.right <= f.right + tol && r.top >= f.top - tol &&
        r.bottom <= f.bottom + tol;
  }
  function overlap(a, b) {
    return Math.min(a.right, b.right) - Math.max(a.left, b.left) > tol &&
           Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > tol;
  }
  function show(r) { return '[' + [r.left, r.top, r.right,
      r.bottom].map(function (v) { return v.toFixed(1); }).join(',') + ']'; }
  function quote(t) { return '"' + t.replace(/\s+/g, ' ').trim() + '"'; }

  function run() {
    var expected = (window.__expectedLines || '').split(',').filter(function (s) { return s !== '';
        }).map(Number);
    window.__reportErrors.forEach(function (e) { fail('page error: ' + e); });
    if (window.__reportErrors.length === 0) pass('page loaded without errors');
    var fetched = performance.getEntriesByType('resource');
    if (fetched.length) fetched.forEach(function (r) { fail('page fetched ' + r.name); });
    else pass('page fetched nothing');

    var charts = document.querySelectorAll('svg.chart');
    var passes = document.querySelectorAll('section.pass');
    if (charts.length === 0) fail('no chart in the page');
    if (charts.length !== passes.length) fail(charts.length + ' charts for ' + passes.length +
        ' passes');
    if (expected.length && expected.length !== charts.length) fail(charts.length +
        ' charts, expected ' + expected.length);

    charts.forEach(function (svg, index) {
      var name = svg.id || ('chart ' + index);
      var section = svg.closest('section.pass');
      var rows = section ? section.querySelectorAll('table.utilisation tbody tr').length : -1;
      var want = expected.length > index ? expected[index] : rows;
      var frameElement = svg.querySelector('rect.frame');
      if (!frameElement) { fail(name + ': no frame'); return; }
      var frame = frameElement.getBoundingClientRect();
      var whole = svg.getBoundingClientRect();

      var lines = svg.querySelectorAll('g.command polyline.series');
      if (lines.length === want) pass(name + ': ' + lines.length + ' lines for ' + want +
          ' commands');
      else fail(name + ': ' + lines.length + ' lines for ' + want + ' commands');
      if (rows !== lines.length) fail(name + ': ' + rows + ' rows in the utilisation table, ' +
          lines.length + ' lines');
      var colours = {};
      lines.forEach(function (line) {
        var label = 'command ' + line.parentNode.getAttribute('data-command');
        if (line.points.length < 1) fail(name + ': ' + label + ' has no point');
        var r = line.getBoundingClientRect();
        if (!inside(r, frame)) fail(name + ': ' + label + ' line ' + show(r) +
            ' leaves the frame ' + show(frame));
        var number = line.parentNode.getAttribute('data-command');
        svg.querySelectorAll('g.markers [data-command="' + number + '"] .dot').forEach(
            function (dot) {
          var d = dot.getBoundingClientRect();
          if (!inside(d, frame)) fail(name + ': ' + label + ' marker ' + show(d) +
              ' leaves the frame');
        });
        colours[getComputedStyle(line).stroke] = true;
      });
      svg.querySelectorAll('g.earlier-run polyline').forEach(function (line) {
        var r = line.getBoundingClientRect();
        if (!inside(r, frame)) fail(name + ': the earlier run\'s line ' + show(r) +
            ' leaves the frame');
      });

      // Two or more bauds measured: the lines span the plot, not a corner of it.
      if (svg.querySelectorAll('g.baud-axis line.grid').length >= 2 && lines.length) {
        var left = Infinity, right = -Infinity;
        lines.forEach(function (line) {
          var r = line.getBoundingClientRect();
          left = Math.min(left, r.left);
          right = Math.max(right, r.right);
        });
        var used = (right - left) / frame.width;
        if (used >= 0.8) pass(name + ': the lines span ' + (100 * used).toFixed(0) +
            ' % of the plot\'s width');
        else fail(name + ': the lines span only ' + (100 * used).toFixed(0) +
            ' % of the plot\'s width');
      }

      var distinct = Object.keys(colours).length;
      if (distinct === Math.min(lines.length, 12)) pass(name +
          ': every line has a colour of its own');
      else fail(name + ': ' + distinct + ' colours for ' + lines.length + ' lines');

      var limits = svg.querySelectorAll('g.limit .limit-edge');
      if (limits.length === 0) fail(name + ': no line-limit curve');
      var limitsOut = 0;
      limits.forEach(function (edge) {
        var r = edge.getBoundingClientRect();
        if (!inside(r, frame)) { fail(name + ': line limit ' + show(r) + ' leaves the frame');
            ++limitsOut; }
      });
      if (limits.length && !limitsOut) pass(name + ': line-limit curve inside the frame');

      var texts = Array.prototype.slice.call(svg.querySelectorAll('text'));
      var boxes = texts.map(function (t) { return t.getBoundingClientRect(); });
      var clashes = 0;
      for (var i = 0; i < texts.length; ++i) {
        if (boxes[i].width === 0 || boxes[i].height === 0) { fail(name + ': label ' +
            quote(texts[i].textContent) + ' has no size'); ++clashes; }
        if (!inside(boxes[i], whole)) { fail(name + ': label ' + quote(texts[i].textContent) +
            ' ' + show(boxes[i]) + ' is cut off'); ++clashes; }
        if (overlap(boxes[i], frame)) { fail(name + ': label ' + quote(texts[i].textContent) +
            ' lies on the plot'); ++clashes; }
        for (var j = i + 1; j < texts.length; ++j)
          if (overlap(boxes[i], boxes[j])) {
            fail(name + ': labels ' + quote(texts[i].textContent) + ' ' + show(boxes[i]) + ' and ' +
                 quote(texts[j].textContent) + ' ' + show(boxes[j]) + ' overlap');
            ++clashes;
          }
      }
      var entries = Array.prototype.slice.call(svg.querySelectorAll('g.legend g.entry'));
      var entryBoxes = entries.map(function (e) { return e.getBoundingClientRect(); });
      for (var a = 0; a < entries.length; ++a)
        for (var b = a + 1; b < entries.length; ++b)
          if (overlap(entryBoxes[a], entryBoxes[b])) {
            fail(name + ': legend entries ' + quote(entries[a].textContent) + ' and ' +
                quote(entries[b].textContent) + ' overlap');
            ++clashes;
          }
      var earlier = svg.querySelector('g.earlier-run') ? 1 : 0;
      if (entries.length !== want + (limits.length ? 1 : 0) + earlier) fail(name + ': ' +
          entries.length + ' legend entries');
      if (clashes === 0) pass(name + ': ' + texts.length +
          ' labels, none overlapping, none cut off');

      // Each line must show on top somewhere along its length, away from its markers: the
      // element seen at sampled points of it must be that command's. Last, as it scrolls
      // the chart into view.
      svg.scrollIntoView();
      var ctm = svg.getScreenCTM();
      var hidden = 0;
      lines.forEach(function (line) {
        var number = line.parentNode.getAttribute('data-command');
        var samples = 0, seen = 0;
        for (var i = 1; i < line.points.length; ++i) {
          var a = line.points[i - 1], b = line.points[i];
          var length = Math.hypot(b.x - a.x, b.y - a.y);
          for (var k = 0; k < 40; ++k) {
            var t = (k + 0.5) / 40;
            if (t * length < 7 || (1 - t) * length < 7) continue;  // on a marker
            var p = svg.createSVGPoint();
            p.x = a.x + t * (b.x - a.x);
            p.y = a.y + t * (b.y - a.y);
            var c = p.matrixTransform(ctm);
            var hit = document.elementFromPoint(c.x, c.y);
            var owner = hit && hit.closest('[data-command]');
            ++samples;
            if (owner && owner.getAttribute('data-command') === number &&
                !hit.closest('g.earlier-run'))
              ++seen;
          }
        }
        if (samples > 0 && (seen < 3 || seen < 0.04 * samples)) {
          fail(name + ': command ' + number + ' shows at ' + seen + ' of ' + samples +
              ' points of its line: hidden under another');
          ++hidden;
        }
      });
      if (lines.length && !hidden) pass(name + ': every line shows along its length');

    });

    var bg = getComputedStyle(document.body).backgroundColor.match(/[\d.]+/g).map(Number);
    info('luminance', ((0.2126 * bg[0] + 0.7152 * bg[1] + 0.0722 * bg[2]) / 255).toFixed(3));
    info('height', Math.ceil(document.documentElement.scrollHeight));
    info('width', Math.ceil(document.documentElement.scrollWidth));
    lines.push('DONE');
    var out = document.createElement('pre');
    out.id = 'report-check';
    out.textContent = '\n' + lines.join('\n') + '\n';
    document.body.appendChild(out);
  }
  window.addEventListener('load', function () { document.fonts.ready.then(run); });
})();
</script>
)";

// A file that cannot be opened gives the same empty text as an empty file. main relies on this to
// reject a report it cannot read, and output of a browser that never started simply reads as
// nothing.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool writeFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing before the test flushes the buffer, so a write that fails only at that point, as on a
  // full disk, still shows in the stream's state.
  out.close();
  return static_cast<bool>(out);
}

// A non-empty CHROMIUM wins and is taken as it stands, without a look at the file. Otherwise the
// PATH directories are tried in order, with both names tested in one directory before the next, so
// an earlier directory beats a preferred name. An empty result means nothing was found.
std::string findBrowser() {
  if (const char* given = std::getenv("CHROMIUM"); given && *given) return given;
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');)
    for (const char* name : {"chromium", "chromium-browser"}) {
      // An empty PATH entry stands for the current directory by convention, hence the dot.
      const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
  return "";
}

// Runs the browser with `args`, its output into `stdoutFile`; ends its process group if it
// takes longer than `limit`. Returns the exit status, or -1 on a timeout or failed start.
int runBrowser(const std::vector<std::string>& args, const fs::path& stdoutFile,
               const fs::path& stderrFile, std::chrono::seconds limit) {
  // The pointers borrow the strings in args, which outlive the call. The array is built before the
  // fork, so the child has nothing left to allocate, and it ends in the null pointer that execv
  // requires.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return -1;
  // Child and parent both set the child's process group. Whichever runs first, the group exists
  // before the parent may signal it, and the child has joined it before the browser starts helpers
  // of its own.
  if (child == 0) {
    ::setpgid(0, 0);
    const int out = ::open(stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = ::open("/dev/null", O_RDONLY);
    // Exit status 126 means that a redirect file could not be opened and 127 that execv failed.
    // Both reach the caller as ordinary non-zero statuses, not as -1. _exit is used so that the
    // child does not flush stream buffers copied from the parent or run its exit handlers.
    if (out < 0 || err < 0 || in < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::setpgid(child, child);
  // The steady clock keeps the limit right when the system time is set during a run.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (true) {
    // WNOHANG makes waitpid return 0 while the child still runs, so the loop gets to check the
    // deadline. The child's own id means it has ended and status is filled in; a negative value
    // means that waiting itself failed.
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0) return -1;
    // The negative id sends the signal to the whole group, helpers included. The blocking waitpid
    // after it collects the killed child, so that no zombie stays behind.
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(-child, SIGKILL);
      ::waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Helpers the browser left behind go with it.
  ::kill(-child, SIGKILL);
  // A browser that was ended by a signal has no exit status and also gives -1, so the caller sees
  // it the same way as a timeout.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Ties one browser executable to one work folder. A caller takes the basic arguments from command,
// appends its own options and the page's address, and passes them to run with a name; errors and
// output then read back what that start wrote, by the same name.
class Browser {
 public:
  Browser(std::string binary, fs::path work) : binary_(std::move(binary)), work_(std::move(work)) {}

  // The options every start gets; a fresh profile each time, so nothing carries over.
  std::vector<std::string> command(bool dark) {
    // The counter goes up before it is used, so the folders are profile-1, profile-2 and so on, in
    // the order of the calls to command. Each call prepares a folder, even if run is never called
    // with the result.
    const fs::path profile = work_ / ("profile-" + std::to_string(++starts_));
    fs::remove_all(profile);
    fs::create_directories(profile);
    // The executable must stay first: runBrowser uses element 0 both as the path for execv and as
    // the program's own argv[0]. Callers therefore only append to this list.
    std::vector<std::string> args = {binary_,
                                     "--headless",
                                     "--disable-gpu",
                                     "--disable-quic",
                                     "--no-first-run",
                                     "--no-default-browser-check",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--disable-extensions",
                                     "--disable-dev-shm-usage",
                                     "--mute-audio",
                                     "--hide-scrollbars",
                                     "--user-data-dir=" + profile.string()};
    // The sandbox cannot start as root; as anyone else it stays on.
    if (::geteuid() == 0) args.push_back("--no-sandbox");
    // Light mode adds no option of its own. Whether the page really followed the scheme is not
    // assumed here; main checks it on the measured background.
    if (dark) {
      args.push_back("--force-dark-mode");
      args.push_back("--blink-settings=preferredColorScheme=0");
    }
    return args;
  }

  // The name picks the two files that catch the output, and they are truncated at each start, so
  // reusing a name loses the earlier output. The limit of 120 seconds holds for each start
  // separately. The status is passed on as runBrowser gives it, with -1 for a run that did not
  // finish.
  int run(std::vector<std::string> args, const std::string& name) {
    const int status = runBrowser(args, work_ / (name + ".out"), work_ / (name + ".err"),
                                  std::chrono::seconds(120));
    return status;
  }

  // Meaningful only after run was called with the same name; before that there is no such file and
  // the text is empty.
  std::string errors(const std::string& name) { return readFile(work_ / (name + ".err")); }
  std::string output(const std::string& name) { return readFile(work_ / (name + ".out")); }

 private:
  std::string binary_;
  fs::path work_;
  // Counts the calls to command and gives each profile folder its number.
  int starts_ = 0;
};

std::string fileUrl(const fs::path& path) { return "file://" + fs::absolute(path).string(); }

// The dumped page is serialised HTML, so special characters in the findings arrive as entities.
// The ampersand entity comes last in the table: if it went first, the text &amp;lt; would turn
// into &lt; and then wrongly into <. Each replacement is one character long, so searching on from
// at + 1 never reads a replaced character again.
std::string decodeEntities(std::string text) {
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [from, to] : entities)
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1))
      text.replace(at, std::string(from).size(), to);
  return text;
}

// What the checking script reported for one colour scheme, parsed from the dumped page. The
// defaults describe a page without a report, so a caller must look at done before it trusts the
// other fields.
struct Findings {
  std::vector<std::string> lines;
  // Set by the DONE line, which the script adds after its last measurement; without it the
  // findings may be incomplete.
  bool done = false;
  int failures = 0;
  // Stays at -1 if no value was reported, which main does not count as dark.
  double luminance = -1;
  int height = 0;
  int width = 0;
};

// Cuts the script's block out of the dumped page, decodes it and sorts its lines by their prefix.
// Without the block it returns the defaults, with done false, and main counts that as a failure.
Findings readFindings(const std::string& dom) {
  Findings f;
  // The checking script is part of the dumped page too, but it sets the id through a property, so
  // this tag text matches only the element it created. A change of the id or an added attribute
  // there must be repeated here.
  const std::string open = "<pre id=\"report-check\">";
  const std::size_t start = dom.find(open);
  if (start == std::string::npos) return f;
  // A closing tag inside a finding would be escaped in the dump, so the first one found ends the
  // block. If the dump breaks off before it, end is npos, the computed length becomes huge and
  // substr takes everything up to the end.
  const std::size_t end = dom.find("</pre>", start);
  std::stringstream text(
      decodeEntities(dom.substr(start + open.size(), end - start - open.size())));
  for (std::string line; std::getline(text, line);) {
    // The script puts a line break before and after its lines, which leaves an empty first line.
    if (line.empty()) continue;
    if (line == "DONE") f.done = true;
    // rfind with position 0 can match only at the start of the line, which makes it a prefix test.
    // A finding that merely quotes the word FAIL further on is not counted.
    if (line.rfind("FAIL ", 0) == 0) ++f.failures;
    // The offsets here and below are the prefix lengths: "INFO luminance " has 15 characters,
    // "INFO height " 12 and "INFO width " 11. The number starts right behind.
    if (line.rfind("INFO luminance ", 0) == 0) f.luminance = std::atof(line.c_str() + 15);
    if (line.rfind("INFO height ", 0) == 0) f.height = std::atoi(line.c_str() + 12);
    if (line.rfind("INFO width ", 0) == 0) f.width = std::atoi(line.c_str() + 11);
    f.lines.push_back(line);
  }
  return f;
}

// The copy that is checked: the probe first in <head>, the checking script at the end of
// <body>, and the page's own policy against scripts taken out so these two may run.
bool checkedCopy(const std::string& report, const std::string& expectedLines, std::string& copy,
                 std::string& why) {
  copy = report;
  const std::string policy = "<meta http-equiv=\"Content-Security-Policy\"";
  // A report without the policy is refused outright, so its presence is itself one of the checks.
  const std::size_t at = copy.find(policy);
  if (at == std::string::npos) {
    why = "the report carries no Content-Security-Policy";
    return false;
  }
  // The count runs from the tag's first character to its closing bracket, both included: a tag
  // from 100 to 180 is 81 characters long.
  copy.erase(at, copy.find('>', at) + 1 - at);
  // Both positions are looked up after the erase, which shifts the text behind the policy. For the
  // body the last closing tag is taken.
  const std::size_t head = copy.find("<head>");
  const std::size_t bodyEnd = copy.rfind("</body>");
  if (head == std::string::npos || bodyEnd == std::string::npos) {
    why = "the report has no <head> or no </body>";
    return false;
  }
  // The later position is filled first; inserting at the head before this would move the text and
  // make bodyEnd wrong. The expected numbers are set ahead of the script that reads them, and main
  // lets only digits and commas through, so the value cannot end the quoted string.
  copy.insert(bodyEnd, std::string("<script>window.__expectedLines = '") + expectedLines +
                           "';</script>\n" + kCheck);
  // The 6 is the length of "<head>", so the probe lands directly behind the tag. Its listeners
  // have to be registered before the page loads anything else, or early errors would be missed.
  copy.insert(head + 6, std::string("\n") + kProbe);
  return true;
}

// Returns the exit status 1, so that main can report and leave in a single statement.
int fail(const std::string& message) {
  std::cerr << "report browser test: " << message << "\n";
  return 1;
}

}  // namespace

// Prepares a checked copy, measures it in both schemes, then takes the pictures and the PDF from
// the report itself. Problems in the preparation end the program at once. Failed checks are only
// counted, so that the pictures still get made for whoever looks into the failure, and the total
// decides the exit status at the end.
int main(int argc, char** argv) {
  // argv[3] is read only when argc is 5, so a shorter command line never reaches past its
  // arguments.
  if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--lines"))
    return fail("usage: report_browser_check REPORT.html OUTDIR [--lines N[,N]]");
  const fs::path report = argv[1];
  const fs::path outDir = argv[2];
  const std::string expectedLines = argc == 5 ? argv[4] : "";
  // An empty text passes, as nothing in it is disallowed; the script then finds no expected
  // numbers and holds each chart against its table.
  if (expectedLines.find_first_not_of("0123456789,") != std::string::npos)
    return fail("--lines takes numbers");

  const std::string browser = findBrowser();
  if (browser.empty())
    return fail(
        std::string("no chromium found on PATH (or in $CHROMIUM). Install Debian's package ") +
        kPackage + ": sudo apt-get install " + kPackage + " (./test.sh does so when run as root)");

  const std::string text = readFile(report);
  if (text.empty()) return fail("cannot read the report " + report.string());
  // This call reports through made instead of throwing. If the folder could not be made, creating
  // the work folder inside it below fails and throws.
  std::error_code made;
  fs::create_directories(outDir, made);
  const fs::path work = outDir / "browser-work";
  // Profiles and captured output of an earlier run go first, so nothing read back later can stem
  // from it. The pictures lie outside this folder and are replaced one by one.
  fs::remove_all(work);
  fs::create_directories(work);

  std::string copy, why;
  if (!checkedCopy(text, expectedLines, copy, why)) return fail(why);
  const fs::path checked = work / "report-checked.html";
  if (!writeFile(checked, copy)) return fail("cannot write " + checked.string());

  Browser chromium(browser, work);
  int failures = 0;
  // The larger page height of the two schemes, used for the screenshot window. It stays 0 if
  // neither check reports, and the clamp then gives a window 600 pixels high; a page of 20000
  // pixels gets 16000.
  int pageHeight = 0;
  for (const bool dark : {false, true}) {
    const std::string scheme = dark ? "dark" : "light";
    std::vector<std::string> args = chromium.command(dark);
    // Lets the page's clock run ahead by up to 10000 ms of virtual time before the dump, which
    // gives the script time to wait for load and fonts and to append its block.
    args.push_back("--virtual-time-budget=10000");
    args.push_back("--dump-dom");
    args.push_back(fileUrl(checked));
    const std::string name = "check-" + scheme;
    const int status = chromium.run(args, name);
    // Read before the status is looked at, so that findings from a browser that ended badly are
    // still printed.
    const Findings f = readFindings(chromium.output(name));
    std::cout << "== " << scheme << " scheme\n";
    for (const std::string& line : f.lines) std::cout << line << "\n";
    // An incomplete run counts as one failure, whatever FAIL lines it printed, and its size and
    // background are not judged. The browser's error output is added because the findings alone
    // may not explain the cause.
    if (status != 0 || !f.done) {
      std::cout << "FAIL the browser "
                << (status < 0 ? "did not finish" : "exited with " + std::to_string(status))
                << (f.done ? "" : " and the checking script did not report") << "\n"
                << chromium.errors(name) << "\n";
      ++failures;
      continue;
    }
    failures += f.failures;
    // The script scales luminance from 0 for black to 1 for white. A grey of 20 in all three
    // channels gives 20 / 255, about 0.08, and counts as dark; white gives 1.
    const bool darkPage = f.luminance >= 0 && f.luminance < 0.3;
    // Fails in both directions: a page that stays light under the dark scheme, and one that is
    // dark under the light scheme.
    if (darkPage != dark) {
      std::cout << "FAIL the page background (luminance " << f.luminance << ") is not " << scheme
                << "\n";
      ++failures;
    } else {
      std::cout << "PASS the page background is " << scheme << "\n";
    }
    pageHeight = std::max(pageHeight, f.height);
    if (f.width > 1100) {
      std::cout << "FAIL the page is " << f.width << " px wide in a 1100 px window\n";
      ++failures;
    }
  }

  // The pictures are of the report itself, not of the checked copy.
  const std::string size =
      "--window-size=1100," + std::to_string(std::clamp(pageHeight, 600, 16000));
  for (const bool dark : {false, true}) {
    const fs::path picture = fs::absolute(outDir / (dark ? "report-dark.png" : "report-light.png"));
    // With the old picture gone, the test for the file below can only be met by this start.
    fs::remove(picture);
    std::vector<std::string> args = chromium.command(dark);
    args.push_back(size);
    args.push_back("--screenshot=" + picture.string());
    args.push_back(fileUrl(report));
    const int status = chromium.run(args, dark ? "shot-dark" : "shot-light");
    // A zero exit status is not enough; the file must exist and hold something. The order matters,
    // since this form of file_size throws if the file is missing.
    if (status != 0 || !fs::exists(picture) || fs::file_size(picture) == 0) {
      std::cout << "FAIL no screenshot " << picture.string() << "\n"
                << chromium.errors(dark ? "shot-dark" : "shot-light");
      ++failures;
    } else {
      std::cout << "screenshot " << picture.string() << "\n";
    }
  }
  const fs::path pdf = fs::absolute(outDir / "report-print.pdf");
  fs::remove(pdf);
  // The print uses the light scheme, with a profile of its own like each other start.
  std::vector<std::string> args = chromium.command(false);
  args.push_back("--no-pdf-header-footer");
  args.push_back("--print-to-pdf=" + pdf.string());
  args.push_back(fileUrl(report));
  // run stands first in the condition, so the browser has finished before the file is examined.
  if (chromium.run(args, "print") != 0 || !fs::exists(pdf) || fs::file_size(pdf) == 0) {
    std::cout << "FAIL no printed PDF " << pdf.string() << "\n" << chromium.errors("print");
    ++failures;
  } else {
    std::cout << "printed " << pdf.string() << "\n";
  }

  // The single findings are already on standard output; this adds the total on standard error and
  // makes the exit status 1.
  if (failures)
    return fail(std::to_string(failures) + " finding(s) failed; the pictures are in " +
                outDir.string());
  std::cout << "report browser test: all checks passed\n";
  return 0;
}
