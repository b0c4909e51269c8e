// Lint for the page and its tests: ESLint's and typescript-eslint's
// recommended rules, and React's rules of hooks with their dependency lists.
import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import tseslint from "typescript-eslint";

export default tseslint.config(
  // The rigs (e2e/, the screenshot script) drive pages from Node: checked by their runs.
  { ignores: ["dist/", "build/", "build-fuzz/", "node_modules/", "e2e/", "scripts/*.mjs", "*.mjs"] },
  js.configs.recommended,
  tseslint.configs.recommended,
  {
    files: ["ui/**/*.{ts,tsx}", "vite.config.ts"],
    plugins: { "react-hooks": reactHooks },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
      // A name starting with "_" is left unused on purpose (dropped by a rest pattern).
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
    },
  },
);
