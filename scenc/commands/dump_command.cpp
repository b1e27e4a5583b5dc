// scenc dump: compiled files as tables or JSON.
#include "scenc/commands/command_options.h"
#include "scenc/commands/subcommand.h"
#include "scenc/common/input_files.h"
#include "scenc/review/dump.h"

namespace scenario::scenc {
namespace {

// Options fill request_ and stretch_; the stretch chosen is copied into the request only when the
// command runs.
class DumpCommand : public Subcommand {
  public:
    void add_options(CLI::App& command) override {
        command
            .add_option("INPUT", request_.files,
                        "a folder holding a compiled set (the scenario's folder), or the files: "
                        "STEM_N.sim, STEM_N.dat or STEM_linea.dat")
            ->required();
        command.add_flag("--json", request_.json, "the same content as JSON");
        // Without --all only the cells in use are listed.
        command.add_flag("--all", request_.all_cells, "list every cell, not only those in use");
        command.add_flag("--raw", request_.raw,
                         "give the cells' stored values too, in columns beside the decoded ones");
        // The stretch options are added with this phrase, which tells what the stretch limits:
        // cells, or a record file's stations and sign boards.
        stretch_.add_to(command, "list the cells, or a record file's stations and sign boards,");
        command.footer(
            "Each stored value is followed by its meaning: km/h, per mille, hh:mm:ss, positions\n"
            "in metres and km+m; packed cell values are decoded into the row fields that made\n"
            "them (--raw shows the stored numbers too; JSON has both). The kind of each file is\n"
            "told from its content. A folder shows its set: the plan file when there is one,\n"
            "the record file and the cell file, found by the identity its record file holds.\n"
            "Exit status: 0 shown; 2 a file is missing, not a regular file, over 32 MiB or not\n"
            "what its name says, or the stretch lies past the cells.");
    }

    int run(std::ostream& out, std::ostream& err) override {
        return report_problems(err, [&] {
            // Read inside the lambda, so anything stretch() throws is reported like a problem from
            // run_dump.
            request_.stretch = stretch_.stretch();
            return run_dump(request_, out, err);
        });
    }

  private:
    DumpRequest request_;
    // Kept apart from request_ because it holds option values that become a stretch only at run
    // time.
    StretchOptions stretch_;
};

}  // namespace

std::unique_ptr<Subcommand> make_dump_command() {
    return std::make_unique<DumpCommand>();
}

}  // namespace scenario::scenc
