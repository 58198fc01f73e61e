"""Validates a Scoop or winget manifest against its draft-07 JSON Schema,
offline, and names every place where it falls short.

    /usr/bin/python3 validate_manifest.py SCHEMA MANIFEST

Run by Debian's own Python, which has the modules of python3-jsonschema and
python3-yaml. A manifest ending in .json is read as JSON, any other as YAML,
as winget reads it: an unquoted all-digit hash becomes a number there, and
fails the schema."""

import json
import sys
from pathlib import Path

import jsonschema
import yaml


def main() -> int:
    schema = json.loads(Path(sys.argv[1]).read_text())
    manifest = Path(sys.argv[2])
    document = json.loads(manifest.read_text()) if manifest.suffix == ".json" else yaml.safe_load(manifest.read_text())
    validator = jsonschema.Draft7Validator(schema, format_checker=jsonschema.Draft7Validator.FORMAT_CHECKER)
    errors = sorted(validator.iter_errors(document), key=lambda error: list(map(str, error.absolute_path)))
    for error in errors:
        print(f"{manifest.name}: {'/'.join(map(str, error.absolute_path)) or 'top'}: {error.message}", file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
